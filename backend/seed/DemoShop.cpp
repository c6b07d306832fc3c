/*
 * Fills an empty shop with a fixed catalogue: a built-in table of clothes, a drawn picture for
 * each, and the JSON node that describes them. SeedDemoShop goes through the table once; for each
 * item it draws and stores the picture first, because the record it then writes needs the stored
 * picture's download address. The node is only returned, so saving it in the database is up to the
 * caller. DemoItemCount reads the same table and therefore agrees with what is seeded.
 */
#include "backend/seed/DemoShop.h"

#include <array>
#include <vector>

#include "backend/seed/GarmentPicture.h"

namespace backend::seed {
namespace {

// One size of an item and the pieces in stock. The size is text because letters ("XL"), waist
// sizes ("29") and "All Size" share the field. A quantity of 0 is valid and still written, so a
// sold-out size such as XL of Item004 stays in the list.
struct Stock {
    const char* size;
    int quantity;
};

// One row of the table. The rows in Items are brace lists matched to these fields by position, so
// a field added or moved here must be added or moved in each row too. The pointers refer to string
// literals, which live as long as the program.
struct DemoItem {
    // Must be unique: it is the record's key, its ItemId and part of the picture's path. A second
    // row with the same id would replace the first one's record and use the same picture path.
    const char* id;
    bool favorite;
    const char* name;
    // Either "Male" or "Female" in the rows below, written to the record unchanged.
    const char* category;
    const char* description;
    // Whole rupiah without a fraction or separator, so 89000 is Rp 89.000.
    int price;
    // The shape, colour and pattern only steer the drawing and do not appear in the record. The
    // shape is the nearest outline there is: the hoodie and the cardigan are drawn as Jacket, the
    // blouses as TShirt.
    GarmentShape shape;
    Rgb colour;
    // Also an approximation: the batik and flower prints use Dots, and the pleated skirt uses
    // Stripes to suggest its folds.
    FabricPattern pattern;
    // Written in the order given here, so rows list their sizes from small to large.
    std::vector<Stock> sizes;
};

using S = GarmentShape;
using P = FabricPattern;

// The catalogue, built on the first call and kept until the program ends, so the returned
// reference stays valid. C++ makes the initialisation of a local static thread-safe, and later
// calls only return the reference. Rows are seeded in the order they stand here.
const std::vector<DemoItem>& Items() {
    static const std::vector<DemoItem> items = {
        // Male
        {"Item001", false, "Kaos Polos Katun Hitam", "Male",
         "Kaos polos dari katun combed 30s yang lembut dan adem. Jahitan rapi, nyaman dipakai seharian untuk "
         "gaya santai.",
         89000, S::TShirt, {43, 43, 43}, P::Plain, {{"S", 12}, {"M", 20}, {"L", 18}, {"XL", 9}}},
        {"Item002", true, "Kemeja Flanel Kotak Merah", "Male",
         "Kemeja flanel motif kotak dengan bahan tebal namun tetap sejuk. Bisa dipakai sendiri atau sebagai "
         "luaran.",
         189000, S::Shirt, {178, 58, 58}, P::Checks, {{"S", 4}, {"M", 10}, {"L", 7}, {"XL", 2}}},
        {"Item003", false, "Kemeja Batik Parang Lengan Panjang", "Male",
         "Kemeja batik motif parang dengan bahan katun halus. Pas untuk acara kantor, kondangan, maupun "
         "pertemuan keluarga.",
         249000, S::Shirt, {122, 74, 34}, P::Dots, {{"M", 6}, {"L", 8}, {"XL", 5}, {"XXL", 3}}},
        {"Item004", false, "Kemeja Oxford Putih", "Male",
         "Kemeja oxford putih berpotongan regular fit. Kerah button-down yang tetap rapi dari pagi sampai "
         "malam.",
         179000, S::Shirt, {232, 232, 226}, P::Plain, {{"S", 5}, {"M", 9}, {"L", 9}, {"XL", 0}}},
        {"Item005", true, "Jaket Denim Biru", "Male",
         "Jaket denim klasik dengan warna biru medium wash. Kancing logam dan dua saku dada, makin keren "
         "seiring waktu.",
         349000, S::Jacket, {59, 91, 140}, P::Plain, {{"M", 5}, {"L", 6}, {"XL", 3}}},
        {"Item006", false, "Jaket Bomber Hijau Army", "Male",
         "Jaket bomber ringan dengan lapisan dalam satin dan rib di pergelangan. Cocok untuk cuaca "
         "berangin.",
         329000, S::Jacket, {75, 90, 50}, P::Plain, {{"M", 4}, {"L", 4}, {"XL", 2}}},
        {"Item007", false, "Hoodie Abu-abu Fleece", "Male",
         "Hoodie berbahan fleece yang hangat dengan ritsleting depan dan saku samping. Teman setia saat "
         "begadang.",
         259000, S::Jacket, {138, 141, 145}, P::Plain, {{"S", 3}, {"M", 8}, {"L", 8}, {"XL", 4}}},
        {"Item008", false, "Celana Chino Krem", "Male",
         "Celana chino slim fit berbahan twill stretch. Nyaman untuk bekerja maupun jalan-jalan di akhir "
         "pekan.",
         219000, S::Trousers, {200, 179, 138}, P::Plain, {{"29", 4}, {"30", 7}, {"31", 7}, {"32", 5}, {"33", 2}}},
        {"Item009", true, "Celana Jeans Slim Fit", "Male",
         "Celana jeans slim fit dengan denim stretch yang tidak kaku. Warna indigo gelap yang mudah "
         "dipadukan.",
         279000, S::Trousers, {46, 63, 102}, P::Plain, {{"29", 3}, {"30", 9}, {"31", 6}, {"32", 6}, {"34", 0}}},
        {"Item010", false, "Celana Pendek Cargo", "Male",
         "Celana pendek cargo dengan enam saku dan bahan katun ripstop. Siap diajak naik gunung atau ke "
         "pantai.",
         149000, S::Shorts, {107, 106, 74}, P::Plain, {{"M", 6}, {"L", 6}, {"XL", 3}}},
        {"Item011", false, "Kaos Polo Navy", "Male",
         "Kaos polo berbahan lacoste cotton dengan kerah rib. Tampil rapi tanpa kehilangan rasa santai.",
         139000, S::TShirt, {31, 46, 77}, P::Plain, {{"S", 6}, {"M", 12}, {"L", 10}, {"XL", 5}}},
        {"Item012", false, "Kaos Lengan Pendek Garis", "Male",
         "Kaos lengan pendek motif garis vertikal. Bahan katun ringan yang menyerap keringat.",
         99000, S::TShirt, {236, 236, 236}, P::Stripes, {{"S", 8}, {"M", 8}, {"L", 0}, {"XL", 4}}},
        {"Item013", false, "Celana Jogger Hitam", "Male",
         "Celana jogger dengan karet pinggang dan tali serut. Pas untuk olahraga ringan maupun bersantai di "
         "rumah.",
         169000, S::Trousers, {51, 51, 51}, P::Plain, {{"S", 5}, {"M", 9}, {"L", 9}, {"XL", 6}}},
        {"Item014", false, "Kemeja Linen Biru Muda", "Male",
         "Kemeja linen yang sejuk dengan tekstur alami. Pilihan tepat untuk hari yang panas.",
         199000, S::Shirt, {156, 184, 214}, P::Plain, {{"M", 5}, {"L", 5}, {"XL", 1}}},
        // Female
        {"Item015", true, "Gaun Midi Motif Bunga", "Female",
         "Gaun midi motif bunga dengan bahan rayon yang jatuh dan ringan. Dilengkapi tali pinggang yang bisa "
         "diatur.",
         299000, S::Dress, {215, 122, 143}, P::Dots, {{"S", 4}, {"M", 6}, {"L", 3}}},
        {"Item016", false, "Dress Maxi Hitam", "Female",
         "Dress maxi hitam yang elegan untuk acara malam. Potongan longgar yang nyaman dan tidak menerawang.",
         329000, S::Dress, {38, 38, 38}, P::Plain, {{"S", 3}, {"M", 5}, {"L", 4}, {"XL", 2}}},
        {"Item017", false, "Blus Sifon Putih", "Female",
         "Blus sifon putih dengan lapisan dalam sehingga tidak transparan. Mudah dipadukan dengan rok maupun "
         "celana.",
         159000, S::TShirt, {245, 239, 230}, P::Plain, {{"S", 7}, {"M", 9}, {"L", 6}}},
        {"Item018", false, "Blus Satin Dusty Pink", "Female",
         "Blus satin warna dusty pink yang berkilau lembut. Memberi kesan manis untuk ke kantor.",
         179000, S::TShirt, {217, 165, 160}, P::Plain, {{"S", 5}, {"M", 7}, {"L", 0}}},
        {"Item019", true, "Rok Plisket Krem", "Female",
         "Rok plisket panjang dengan karet pinggang. Lipitannya awet dan tidak mudah kusut.",
         149000, S::Skirt, {216, 199, 168}, P::Stripes, {{"All Size", 15}}},
        {"Item020", false, "Rok Jeans A-Line", "Female",
         "Rok jeans potongan A-line sepanjang lutut dengan kancing depan. Gaya kasual yang tak lekang waktu.",
         169000, S::Skirt, {74, 106, 154}, P::Plain, {{"S", 4}, {"M", 6}, {"L", 4}}},
        {"Item021", false, "Celana Kulot Hitam", "Female",
         "Celana kulot berbahan katun twill yang jatuh dan adem. Pinggang tinggi yang membuat kaki tampak "
         "jenjang.",
         189000, S::Trousers, {47, 47, 47}, P::Plain, {{"S", 6}, {"M", 8}, {"L", 7}, {"XL", 3}}},
        {"Item022", false, "Celana Jeans High Waist", "Female",
         "Celana jeans high waist dengan potongan straight. Bahan denim yang sedikit melar dan nyaman.",
         269000, S::Trousers, {62, 92, 138}, P::Plain, {{"26", 3}, {"27", 5}, {"28", 5}, {"29", 2}, {"30", 0}}},
        {"Item023", false, "Kardigan Rajut Mustard", "Female",
         "Kardigan rajut warna mustard dengan kancing depan. Hangat tanpa terasa berat.",
         219000, S::Jacket, {201, 152, 46}, P::Plain, {{"All Size", 11}}},
        {"Item024", true, "Jaket Parka Hijau Sage", "Female",
         "Jaket parka dengan tudung dan tali serut di pinggang. Tahan angin dan gerimis ringan.",
         359000, S::Jacket, {141, 163, 138}, P::Plain, {{"S", 2}, {"M", 4}, {"L", 3}}},
        {"Item025", false, "Kemeja Wanita Garis Biru", "Female",
         "Kemeja wanita motif garis biru putih dengan potongan oversize. Bisa diikat di pinggang untuk gaya "
         "berbeda.",
         179000, S::Shirt, {191, 212, 232}, P::Stripes, {{"S", 5}, {"M", 7}, {"L", 5}}},
        {"Item026", false, "Gaun Batik Modern", "Female",
         "Gaun batik berpotongan modern dengan motif kawung. Anggun untuk kondangan dan acara resmi.",
         319000, S::Dress, {140, 90, 43}, P::Dots, {{"S", 3}, {"M", 4}, {"L", 4}, {"XL", 1}}},
        {"Item027", false, "Kaos Crop Lilac", "Female",
         "Kaos crop warna lilac berbahan katun bamboo yang lembut. Pas dipadukan dengan celana high waist.",
         89000, S::TShirt, {185, 163, 214}, P::Plain, {{"S", 9}, {"M", 10}, {"L", 5}}},
        {"Item028", false, "Celana Pendek Denim Wanita", "Female",
         "Celana pendek denim dengan ujung yang dilipat. Teman jalan-jalan yang santai di hari cerah.",
         139000, S::Shorts, {125, 156, 196}, P::Plain, {{"S", 6}, {"M", 6}, {"L", 0}}},
    };
    return items;
}

} // namespace

// Needs no storage and draws nothing; at most it builds the table, if this is the first use.
std::size_t DemoItemCount() { return Items().size(); }

// An exception from drawing or storing is not caught here. The node is then lost, while pictures
// of earlier items have already been handed to the storage and are not removed here.
nlohmann::ordered_json SeedDemoShop(storage::StorageService& storage, const std::string& downloadBaseUrl) {
    // ordered_json keeps keys in the order they are inserted, where plain json would sort them.
    // Starting from object() gives {} instead of null should the table ever be empty.
    nlohmann::ordered_json node = nlohmann::ordered_json::object();
    for (const DemoItem& item : Items()) {
        // For the first row this is "ShopItemData/Item001/icon.jpg". The leading std::string is
        // needed because two character pointers cannot be added.
        std::string picturePath = std::string("ShopItemData/") + item.id + "/icon.jpg";
        // The returned record is kept because DownloadUrl builds the picture's address from it.
        // The content type has to match the JPEG bytes that DrawGarmentJpeg returns.
        storage::ObjectRecord picture =
            storage.PutObject(picturePath, DrawGarmentJpeg(item.shape, item.colour, item.pattern), "image/jpeg");

        // Made an array explicitly, so that an item without sizes would get [] and not null.
        nlohmann::ordered_json sizes = nlohmann::ordered_json::array();
        // The library reads a brace list of pairs that start with a string as an object, so each
        // size becomes one. Item001 starts with {"Size": "S", "Quantity": 12}.
        for (const Stock& stock : item.sizes) sizes.push_back({{"Size", stock.size}, {"Quantity", stock.quantity}});
        // The same brace rule makes the record an object, and the order of the pairs is the order
        // in which its fields are stored. Indexing the node with a new id adds the entry at the
        // end.
        node[item.id] = {{"Favorite", item.favorite},
                         {"ItemId", item.id},
                         {"ItemName", item.name},
                         {"ItemCategory", item.category},
                         {"ItemIconUrl", storage.DownloadUrl(picture, downloadBaseUrl)},
                         {"ItemDescription", item.description},
                         {"ItemPrice", item.price},
                         {"SizeQuantity", sizes}};
    }
    return node;
}

} // namespace backend::seed

/*
 * Carries out the shop's command-line verbs on a ShopData, whichever way that reaches the data.
 * RunShopVerb chooses a function by the first argument; results go to out, mostly as tab-separated
 * tables or single sentences, and complaints go to err. The returned number is 0 when the verb was
 * carried out, 1 when something was missing or failed, and 2 for wrong usage. The functions let a
 * ShopDataError pass, and RunShopVerb turns it into a message and a 1.
 */
#include "backend/admin/ShopVerbs.h"

#include <cctype>
#include <charconv>
#include <ctime>
#include <fstream>
#include <ostream>

#include "backend/database/DbPath.h"

namespace backend::admin {

using nlohmann::json;

namespace {

// Strings come without quotes and other values as their JSON text, so the number 5 gives "5" and a
// null gives "null". A missing key gives an empty text, as does a record that is not an object.
std::string Text(const json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end()) return "";
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

std::string FormatTime(const json& record) {
    auto it = record.find("CreatedOn");
    if (it == record.end() || !it->is_number()) return "-";
    // CreatedOn is in milliseconds: 86400000 becomes 86400 seconds and prints as "1970-01-02 00:00
    // UTC". Fractions of a second are cut off.
    std::time_t seconds = static_cast<std::time_t>(it->get<double>() / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M UTC", &utc);
    return buffer;
}

// Adds up Total over the sizes of all lines; a list or total that is missing or of the wrong type
// adds nothing. A line with sizes of 2 and 1 and another with 4 give 7.
int Pieces(const json& order) {
    int total = 0;
    auto lines = order.find("CartItemList");
    if (lines == order.end() || !lines->is_array()) return 0;
    for (const auto& line : *lines) {
        auto sizes = line.find("CartItemSizeList");
        if (sizes == line.end() || !sizes->is_array()) continue;
        for (const auto& size : *sizes)
            if (size.contains("Total") && size["Total"].is_number_integer()) total += size["Total"].get<int>();
    }
    return total;
}

int Orders(ShopData& data, std::ostream& out) {
    json orders = data.Read("/OrderData");
    // A missing node reads as null, so a shop without orders is a normal result and not an error.
    if (!orders.is_object() || orders.empty()) {
        out << "no orders\n";
        return 0;
    }
    out << "OrderId\tStatus\tUserId\tResi\tPieces\tCreatedOn\n";
    for (const auto& [id, order] : orders.items()) {
        std::string state = "?";
        if (order.contains("OrderStatus") && order["OrderStatus"].is_number_integer()) {
            int n = order["OrderStatus"].get<int>();
            // The range check guards the index into kOrderStates; a number outside 0 to 3 leaves
            // the "?" in place, as does a missing status.
            if (n >= 0 && n < 4) state = kOrderStates[n];
        }
        out << id << '\t' << state << '\t' << Text(order, "UserId") << '\t' << Text(order, "Resi") << '\t'
            << Pieces(order) << '\t' << FormatTime(order) << '\n';
    }
    return 0;
}

bool Exists(ShopData& data, const std::string& path) {
    return !data.Read(path).is_null();
}

int Order(ShopData& data, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // args includes the verb itself, so "order 17 status completed" has four entries.
    if (args.size() != 4) {
        err << "usage: order <id> status waiting|on-process|on-delivery|completed|0-3\n"
               "       order <id> resi <number>\n";
        return 2;
    }
    const std::string& id = args[1];
    const std::string path = "/OrderData/" + id;
    // The id becomes part of a path, so it must be a valid key before anything is read with it.
    // The check that the order exists keeps a mistyped id from being written as a new order with a
    // single field.
    if (!database::IsValidKey(id) || !Exists(data, path)) {
        err << "no order " << id << "\n";
        return 1;
    }
    if (args[2] == "status") {
        for (int n = 0; n < 4; ++n) {
            // A state by its name or by its number.
            if (args[3] == kOrderStates[n] || args[3] == std::to_string(n)) {
                // The number is stored whichever form was typed, so "on-delivery" and "2" both
                // store 2. The update names this one field and leaves the rest of the order out of
                // the write.
                data.Update(path, json{{"OrderStatus", n}});
                out << "order " << id << " is now " << kOrderStates[n] << "\n";
                return 0;
            }
        }
        err << "unknown status " << args[3] << " (waiting, on-process, on-delivery, completed, or 0 to 3)\n";
        return 2;
    }
    if (args[2] == "resi") {
        // The waybill number is stored as text, which keeps leading zeros.
        data.Update(path, json{{"Resi", args[3]}});
        out << "order " << id << " has waybill number " << args[3] << "\n";
        return 0;
    }
    err << "unknown order field " << args[2] << " (status, resi)\n";
    return 2;
}

std::string Lower(std::string text) {
    // The cast is needed because tolower is undefined for negative char values.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The account id of a customer named by id or by the e-mail of their profile.
std::string CustomerId(ShopData& data, const std::string& who) {
    // A text without "@" is taken as an id and not looked up; a wrong one shows later as having no
    // cart. Otherwise the first profile whose _email matches, ignoring letter case, gives the id,
    // and an empty text means none did.
    if (who.find('@') == std::string::npos) return who;
    json profiles = data.Read("/ProfileData");
    if (profiles.is_object())
        for (const auto& [id, profile] : profiles.items())
            if (profile.is_object() && Lower(Text(profile, "_email")) == Lower(who)) return id;
    return "";
}

// One customer's cart: a line per choice with its sizes, pieces and amount at
// today's prices. A line whose item left the catalogue says so.
int CartOf(ShopData& data, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        err << "usage: cart <user id or e-mail>\n";
        return 2;
    }
    const std::string uid = CustomerId(data, args[1]);
    json carts = data.Read("/Cart");
    json items = data.Read("/ShopItemData");
    int found = 0;
    // An empty uid must not reach the loop: Text also gives an empty text for a cart without a
    // UserId, so the two would match.
    if (!uid.empty() && carts.is_object()) {
        for (const auto& [cartId, cart] : carts.items()) {
            if (!cart.is_object() || Text(cart, "UserId") != uid) continue;
            // The search goes on after a match, so a customer with several carts gets a table and
            // a total for each.
            ++found;
            out << "cart " << cartId << " of " << uid << ", made " << FormatTime(cart) << "\n";
            auto lines = cart.find("ItemDataList");
            if (lines == cart.end() || !lines->is_array() || lines->empty()) {
                out << "empty\n";
                continue;
            }
            out << "Line\tShopItemId\tItemName\tSizes\tPieces\tAmount\n";
            long long allPieces = 0, allAmount = 0;
            for (std::size_t n = 0; n < lines->size(); ++n) {
                const json& line = (*lines)[n];
                std::string itemId = line.is_object() ? Text(line, "ShopItemId") : "";
                // Points into items, which must stay unchanged while the pointer is used. The
                // contains check comes first because operator[] on a non-const object would insert
                // a missing key.
                const json* item = items.is_object() && items.contains(itemId) ? &items[itemId] : nullptr;
                std::string sizes;
                long long pieces = 0;
                if (auto list = line.find("CartItemSizeList"); line.is_object() && list != line.end() && list->is_array())
                    for (const auto& size : *list) {
                        if (!size.is_object() || !size.contains("Total") || !size["Total"].is_number_integer()) continue;
                        long long total = size["Total"].get<long long>();
                        pieces += total;
                        // Sizes with a total of zero are left out of the text: S with 2, M with 0
                        // and L with 1 print as "S:2 L:1", with 3 pieces.
                        if (total != 0) sizes += (sizes.empty() ? "" : " ") + Text(size, "Size") + ":" + std::to_string(total);
                    }
                // An item that has left the catalogue, or has no whole-number price, is priced at
                // 0: its pieces still count towards the total, but its amount adds nothing.
                long long price = item && item->contains("ItemPrice") && (*item)["ItemPrice"].is_number_integer()
                                      ? (*item)["ItemPrice"].get<long long>()
                                      : 0;
                out << n << '\t' << itemId << '\t' << (item ? Text(*item, "ItemName") : "(not in the catalogue)") << '\t'
                    << (sizes.empty() ? "-" : sizes) << '\t' << pieces << '\t' << pieces * price << '\n';
                allPieces += pieces;
                allAmount += pieces * price;
            }
            // The four tabs skip the columns from ShopItemId to Sizes, so the sums stand under
            // Pieces and Amount.
            out << "total\t\t\t\t" << allPieces << '\t' << allAmount << '\n';
        }
    }
    if (found == 0) {
        err << "no cart for " << args[1] << "\n";
        return 1;
    }
    return 0;
}

// Import gathers and checks all items in a new object before its single Update, so one bad item
// stops the import with nothing written. The update names only the items found in the file.
int Catalogue(ShopData& data, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 2 && args[1] == "export") {
        json node = data.Read("/ShopItemData");
        // A missing catalogue is exported as {}, which import reads as a file without items.
        out << (node.is_null() ? json::object() : node).dump(2) << "\n";
        return 0;
    }
    if (args.size() != 3 || args[1] != "import") {
        err << "usage: catalogue import <file.json> | catalogue export\n";
        return 2;
    }
    std::ifstream in(args[2]);
    if (!in) {
        err << "cannot read " << args[2] << "\n";
        return 1;
    }
    json file = json::parse(in, nullptr, false);
    if (file.is_discarded()) {
        err << args[2] << " is not valid JSON\n";
        return 1;
    }
    json items = json::object();
    // key is the item's place in an object of items, or empty for an entry of a list, which has no
    // name to compare. An item stored under "a1" with the ItemId "a2" is refused.
    auto add = [&](const std::string& key, const json& item) -> bool {
        if (!item.is_object() || !item.contains("ItemId") || !item["ItemId"].is_string()) {
            err << "item " << key << " has no text ItemId\n";
            return false;
        }
        const std::string id = item["ItemId"].get<std::string>();
        if (!database::IsValidKey(id) || (!key.empty() && key != id)) {
            err << "item " << (key.empty() ? id : key) << ": its ItemId must be a valid key equal to its place\n";
            return false;
        }
        // When a list repeats an ItemId, the last entry replaces the earlier ones.
        items[id] = item;
        return true;
    };
    if (file.is_array()) {
        for (const auto& item : file)
            if (!add("", item)) return 1;
    } else if (file.is_object()) {
        for (const auto& [key, item] : file.items())
            if (!add(key, item)) return 1;
    } else {
        err << args[2] << " holds neither an object of items nor a list of items\n";
        return 1;
    }
    // A file without items counts as success and sends no write.
    if (items.empty()) {
        out << "no items in " << args[2] << "\n";
        return 0;
    }
    data.Update("/ShopItemData", items);
    out << "imported " << items.size() << " items\n";
    return 0;
}

int Item(ShopData& data, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 5 || args[2] != "stock") {
        err << "usage: item <id> stock <size> <n>\n";
        return 2;
    }
    const std::string& id = args[1];
    const std::string& size = args[3];
    long long quantity = 0;
    // The number must use up the whole text and fit 32 signed bits: "12" and "-3" pass, while
    // "12x", "+5", an empty text and "2147483648" are refused.
    auto [ptr, ec] = std::from_chars(args[4].data(), args[4].data() + args[4].size(), quantity);
    if (ec != std::errc() || ptr != args[4].data() + args[4].size() || quantity < -2147483648LL ||
        quantity > 2147483647LL) {
        err << "not a whole number: " << args[4] << "\n";
        return 2;
    }
    if (!database::IsValidKey(id)) {
        err << "no item " << id << "\n";
        return 1;
    }
    json sizes = data.Read("/ShopItemData/" + id + "/SizeQuantity");
    // The item itself is read only when its sizes are missing, to tell an unknown item from one
    // that exists without sizes; the latter falls through to the "has no size" message.
    if (sizes.is_null() && !Exists(data, "/ShopItemData/" + id)) {
        err << "no item " << id << "\n";
        return 1;
    }
    std::string known;
    if (sizes.is_array()) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            // The list position found here becomes part of the path, so a match in the second
            // entry updates ".../SizeQuantity/1". The first entry with the size wins, and only its
            // Quantity is named in the write.
            if (sizes[i].is_object() && sizes[i].value("Size", std::string()) == size) {
                data.Update("/ShopItemData/" + id + "/SizeQuantity/" + std::to_string(i),
                            json{{"Quantity", quantity}});
                out << "item " << id << " size " << size << ": " << quantity << " in stock\n";
                return 0;
            }
            // Collects the sizes passed over, so the error message can list what the item does
            // have.
            if (sizes[i].is_object()) known += (known.empty() ? "" : ", ") + sizes[i].value("Size", std::string());
        }
    }
    err << "item " << id << " has no size " << size << (known.empty() ? "" : " (sizes: " + known + ")") << "\n";
    return 1;
}

} // namespace

// Must name the same verbs as the chain in RunShopVerb: a verb added to only one of them is either
// not recognised here or answered there as unknown.
bool IsShopVerb(const std::string& verb) {
    return verb == "orders" || verb == "order" || verb == "cart" || verb == "catalogue" || verb == "item";
}

int RunShopVerb(ShopData& data, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        // An empty argument list returns 2 without a message, and must be caught before args[0] is
        // read.
        if (args.empty()) return 2;
        if (args[0] == "orders") return Orders(data, out);
        if (args[0] == "order") return Order(data, args, out, err);
        if (args[0] == "cart") return CartOf(data, args, out, err);
        if (args[0] == "catalogue") return Catalogue(data, args, out, err);
        if (args[0] == "item") return Item(data, args, out, err);
        err << "unknown verb " << args[0] << "\n";
        return 2;
    } catch (const ShopDataError& e) {
        err << e.what() << "\n";
        return 1;
    }
}

} // namespace backend::admin

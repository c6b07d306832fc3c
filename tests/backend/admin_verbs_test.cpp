// The shop's verbs on a data directory with no server running, and the admin
// secret's file.

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "backend/admin/AdminSecret.h"
#include "backend/admin/ShopData.h"
#include "backend/admin/ShopVerbs.h"
#include "server_test_support.h"

namespace backend::admin {
namespace {

using coretest::TempDir;
using nlohmann::json;

// Runs the shop's verbs in process on a temporary data directory and checks their exit code, their
// printed text and the stored data. The fixture seeds one order and one item before each verb
// test, RunVerb captures what a command line would show, and Read looks at the result behind the
// verb's back. The last two tests leave the fixture: one hands directly written data to a running
// server, the other checks the permissions and reuse of the secret's file.
struct Outcome {
    int code;
    std::string out, err;
};

// Both streams are returned whatever the code, so a failed check can print the verb's own error.
Outcome RunVerb(ShopData& data, std::vector<std::string> args) {
    std::ostringstream out, err;
    int code = RunShopVerb(data, args, out, err);
    return {code, out.str(), err.str()};
}

class VerbsTest : public ::testing::Test {
protected:
    // Must stay above data: members are built in order and destroyed in reverse, so the directory
    // exists before it is opened and outlives the open data.
    TempDir dir;
    std::unique_ptr<ShopData> data = OpenShopData(dir.Path());
    void SetUp() override {
        data->Set("/OrderData/Order1", json::parse(R"({"OrderStatus": 0, "OrderId": "Order1", "UserId": "u1",
            "Resi": "", "CreatedOn": 1700000000000,
            "CartItemList": [{"ShopItemId": "Item1", "CartItemSizeList": [{"Size": "M", "Total": 2}]}]})"));
        data->Set("/ShopItemData/Item1", json::parse(R"({"ItemId": "Item1", "ItemName": "Kaos",
            "SizeQuantity": [{"Size": "S", "Quantity": 1}, {"Size": "M", "Quantity": 4}]})"));
    }
};

TEST_F(VerbsTest, MoveAnOrderOnAndEnterItsWaybill) {
    auto listed = RunVerb(*data, {"orders"});
    EXPECT_EQ(listed.code, 0);
    // Columns are split by tabs; the two tabs after u1 enclose the still empty waybill. The 2 is
    // the piece count from Size M, and 1700000000000 ms is 22:13:20, shown without seconds.
    EXPECT_NE(listed.out.find("Order1\twaiting\tu1\t\t2\t2023-11-14 22:13 UTC"), std::string::npos) << listed.out;

    EXPECT_EQ(RunVerb(*data, {"order", "Order1", "status", "on-delivery"}).code, 0);
    EXPECT_EQ(RunVerb(*data, {"order", "Order1", "resi", "JNE0042"}).code, 0);
    // The name on-delivery is stored as the number 2, not as text.
    EXPECT_EQ(data->Read("/OrderData/Order1/OrderStatus"), 2);
    EXPECT_EQ(data->Read("/OrderData/Order1/Resi"), "JNE0042");
    EXPECT_EQ(data->Read("/OrderData/Order1/UserId"), "u1"); // the rest of the order stays
}

TEST_F(VerbsTest, ACustomersCartByIdOrProfileEmailWithPiecesAndAmounts) {
    data->Set("/ShopItemData/Item1/ItemPrice", 50000);
    // The capitals differ from the address asked for below, so the lookup has to ignore case.
    data->Set("/ProfileData/u1", json{{"_email", "Sari@Example.com"}});
    // Two lines of one item (two choices), zeros included, and a line whose item left the catalogue.
    data->Set("/Cart/Cart1", json::parse(R"({"CartId": "Cart1", "UserId": "u1", "CreatedOn": 1700000000000,
        "ItemDataList": [
          {"ShopItemId": "Item1", "CartItemSizeList": [{"Size": "S", "Total": 0}, {"Size": "M", "Total": 2}]},
          {"ShopItemId": "Item1", "CartItemSizeList": [{"Size": "S", "Total": 1}, {"Size": "M", "Total": 1}]},
          {"ShopItemId": "Gone", "CartItemSizeList": [{"Size": "L", "Total": 4}]}]})"));
    data->Set("/Cart/Cart2", json::parse(R"({"CartId": "Cart2", "UserId": "u2", "CreatedOn": 0})"));
    const std::string expected = "cart Cart1 of u1, made 2023-11-14 22:13 UTC\n"
                                 "Line\tShopItemId\tItemName\tSizes\tPieces\tAmount\n"
                                 "0\tItem1\tKaos\tM:2\t2\t100000\n"
                                 "1\tItem1\tKaos\tS:1 M:1\t2\t100000\n"
                                 "2\tGone\t(not in the catalogue)\tL:4\t4\t0\n"
                                 "total\t\t\t\t8\t200000\n";
    for (const char* who : {"u1", "sari@example.com"}) {
        auto shown = RunVerb(*data, {"cart", who});
        EXPECT_EQ(shown.code, 0) << who << shown.err;
        EXPECT_EQ(shown.out, expected) << who;
    }
    // A cart with no ItemDataList prints its heading and "empty" and still counts as success;
    // CreatedOn 0 shows as the epoch.
    auto empty = RunVerb(*data, {"cart", "u2"});
    EXPECT_EQ(empty.code, 0);
    EXPECT_EQ(empty.out, "cart Cart2 of u2, made 1970-01-01 00:00 UTC\nempty\n");
}

TEST_F(VerbsTest, StockAndCatalogue) {
    EXPECT_EQ(RunVerb(*data, {"item", "Item1", "stock", "M", "9"}).code, 0);
    // Comparing the whole list shows that S keeps its quantity and the sizes keep their order.
    EXPECT_EQ(data->Read("/ShopItemData/Item1/SizeQuantity"),
              json::parse(R"([{"Size": "S", "Quantity": 1}, {"Size": "M", "Quantity": 9}])"));

    auto file = dir.Path() / "catalogue.json";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // import reads it.
    std::ofstream(file) << R"([{"ItemId": "Item2", "ItemName": "Kemeja", "SizeQuantity": [{"Size": "L", "Quantity": 3}]}])";
    auto imported = RunVerb(*data, {"catalogue", "import", file.string()});
    EXPECT_EQ(imported.code, 0) << imported.err;
    auto exported = RunVerb(*data, {"catalogue", "export"});
    // Import takes a list here, while export prints an object keyed by ItemId.
    auto catalogue = json::parse(exported.out);
    EXPECT_EQ(catalogue["Item2"]["ItemName"], "Kemeja");
    EXPECT_EQ(catalogue["Item1"]["ItemName"], "Kaos"); // items not in the file stay
}

TEST_F(VerbsTest, RefusalsChangeNothing) {
    auto bad = dir.Path() / "bad.json";
    // The key X and the ItemId Y disagree, which the import must refuse.
    std::ofstream(bad) << R"({"X": {"ItemId": "Y"}})";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // Code 2 is for arguments that make no sense whatever the data holds, such as an unknown
    // status or a count that is no number. Code 1 is for a well-formed command that the data or
    // the file cannot satisfy, such as an absent order or size.
    const std::vector<Case> cases = {
        {{"order", "Nope", "status", "completed"}, 1, "no order Nope"},
        {{"order", "Order1", "status", "lost"}, 2, "unknown status lost"},
        {{"order", "Order1", "status", "4"}, 2, "unknown status 4"},
        {{"order", "Order1", "status", "-1"}, 2, "unknown status -1"},
        {{"cart", "nobody"}, 1, "no cart for nobody"},
        {{"cart", "who@example.com"}, 1, "no cart for who@example.com"},
        {{"cart"}, 2, "usage: cart"},
        {{"order", "Order1", "colour", "red"}, 2, "unknown order field"},
        {{"item", "Item1", "stock", "XXL", "3"}, 1, "has no size XXL (sizes: S, M)"},
        {{"item", "Item1", "stock", "M", "many"}, 2, "not a whole number"},
        {{"item", "Ghost", "stock", "M", "1"}, 1, "no item Ghost"},
        {{"catalogue", "import", bad.string()}, 1, "must be a valid key equal to its place"},
        {{"catalogue", "import", (dir.Path() / "missing.json").string()}, 1, "cannot read"},
    };
    for (const auto& c : cases) {
        auto outcome = RunVerb(*data, c.args);
        EXPECT_EQ(outcome.code, c.code) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
    // Checked once after all the cases, against the seeded values: status 0 and 4 pieces of M.
    EXPECT_EQ(data->Read("/OrderData/Order1/OrderStatus"), 0);
    EXPECT_EQ(data->Read("/ShopItemData/Item1/SizeQuantity/1/Quantity"), 4);
    EXPECT_TRUE(data->Read("/ShopItemData/Y").is_null());
}

TEST(ShopDataTest, DirectWritesAreThereForTheNextServer) {
    TempDir dir;
    // The returned object is a temporary, gone at the end of the statement, so it has let go of
    // the directory before the server starts on it.
    OpenShopData(dir.Path())->Set("/open/x", json{{"a", 1}});
    coretest::RunningBackend backend(dir.Path(), coretest::WriteRules(dir.Path()));
    coretest::HttpClient client(backend.Port());
    EXPECT_EQ(client.Get("/open/x.json").Json(), json({{"a", 1}}));
    // While the server holds the directory, the verbs go through it.
    OpenShopData(dir.Path())->Set("/open/y", 2);
    EXPECT_EQ(client.Get("/open/y.json").body, "2");
}

TEST(AdminSecretTest, OwnerOnlyFileMadeOnceAndLooseFilesRefused) {
    TempDir dir;
    std::string secret = LoadOrCreateSecret(dir.Path());
    EXPECT_EQ(secret.size(), 64u);
    struct stat info{};
    ASSERT_EQ(stat((dir.Path() / kSecretFileName).c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(LoadOrCreateSecret(dir.Path()), secret);
    // Once others can read the file, loading throws; it neither repairs the mode nor makes a new
    // secret.
    chmod((dir.Path() / kSecretFileName).c_str(), 0644);
    EXPECT_THROW(LoadOrCreateSecret(dir.Path()), std::runtime_error);
    EXPECT_TRUE(SecretsEqual(secret, secret));
    EXPECT_FALSE(SecretsEqual(secret, std::string(64, '0')));
    EXPECT_FALSE(SecretsEqual("", ""));
}

} // namespace
} // namespace backend::admin

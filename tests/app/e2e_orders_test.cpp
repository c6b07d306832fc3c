// The order screens through the real dunmarel program, headless, against a
// local backend started in this test with the demo shop. The customer
// registers in a first run; this test then places orders through the order
// store as that customer (the way the checkout does), and a second run lists
// them while the shop moves one on with its command-line verbs.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <thread>

#include "app/Bases/NativeMessage.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Panels/OrderDetailPanel.h"
#include "app/Utilities/Utility.h"
#include "backend_fixture.h"
#include "tests/support/ProgramRun.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

// Runs the order list and the order detail against a backend living in the test process, while the
// program itself is driven by a script. The fixture registers a customer through the screens, and
// the sign-in saved in its folder lets later scripts begin at the home screen. Test and program
// meet at the backend, that folder and the captured output: the test writes the orders, the
// program shows them, shell verbs or button clicks change them, and admin reads confirm what the
// database holds at the end.
constexpr const char* kEmail = "orders@example.com";
constexpr const char* kPassword = "secret-pass-1";

class E2EOrders : public ::testing::Test {
protected:
    // Options runs here on a half-built object. That works because it touches no member but rules,
    // which is declared before backend and so already constructed.
    explicit E2EOrders(bool refuseOrderWrites = false) : backend(Options(refuseOrderWrites)) {}

    testsupport::TempDir rules{"dunmarel-e2e-order-rules"}; // made before the backend reads it
    testing_app::BackendTestRun backend;
    // Initialised from backend, so it must stay declared after it. Run passes this same folder
    // each time, which is how the registration carries over to the next start.
    std::filesystem::path dir = backend.Folder() / "e2e";
    // The total and date texts of each order placed; the item and size it holds.
    std::map<std::string, std::string> totals, createdOn;
    // Overwritten by each PlaceOrder call. Both orders of a test take the same first item and
    // size, so the last values hold for either of them.
    std::string itemName, itemSize;

    void SetUp() override {
        std::filesystem::create_directories(dir);
        // The std::string around the first literal makes the later + a string concatenation; two
        // bare literals cannot be added.
        auto registered = Run(std::string("waitfor //LoginPanel visible 30\n"
                                          "waitfor //FaderPanel hidden 5\n"
                                          "click //CreateNewUserButton\n"
                                          "waitfor //RegisterPanel visible 10\n"
                                          "waitfor //FaderPanel hidden 5\n"
                                          "type //NameInputField Sari Dewi\n"
                                          "type //PhoneNumberInputField 081234567890\n"
                                          "type //EmailInputField ") + kEmail + "\n"
                              "type //PasswordInputField " + kPassword + "\n"
                              "click //RegisterButton\n"
                              "waitfor //HomePanel visible 30\n"
                              "quit\n");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its customer.
        ASSERT_EQ(registered.status, 0) << registered.output;
    }

    testing_app::BackendRunOptions Options(bool refuseOrderWrites) {
        auto options = refuseOrderWrites ? testing_app::RefusingOrderWrites(rules.Path()) : testing_app::BackendRunOptions{};
        // Set for both kinds of backend: PlaceOrder takes its item from the seeded catalogue.
        options.seedDemoShop = true;
        return options;
    }

    testsupport::ProgramResult Run(const std::string& script) {
        return testsupport::RunHeadless(dir, script, "--backend " + backend.Server().BaseUrl());
    }

    template <class Collection>
    void Load(Collection& collection) {
        bool ready = false;
        // The listener is attached before Initialize, so a collection that reports ready at once
        // is noticed too.
        collection.OnInitialized().AddListener([&] { ready = true; });
        collection.Initialize();
        // ASSERT leaves only this method, not the test that called it; the caller goes on with the
        // failure recorded.
        ASSERT_TRUE(backend.PumpUntil([&] { return ready; }));
    }

    // Places one order of pieces of the demo shop's first item through the
    // order store, as the signed-in customer; returns its id.
    std::string PlaceOrder(const std::string& userId, int pieces) {
        // The catalogue must not be empty here, since begin() of an empty one has no key to read.
        auto catalogue = backend.AdminGet("ShopItemData");
        const std::string itemId = catalogue.begin().key();
        const std::string size = catalogue.begin().value()["SizeQuantity"][0]["Size"];
        itemName = catalogue.begin().value()["ItemName"];
        itemSize = size;
        // AddData below is passed no items, so the cart is written and loaded first. The path is
        // the same Cart1000 each time, with pieces as the Total of its single size.
        backend.AdminPut("Cart/Cart1000", {{"CartId", "Cart1000"}, {"UserId", userId}, {"CreatedOn", 1.0},
                                                {"ItemDataList", {{{"ShopItemId", itemId},
                                                                   {"CartItemSizeList", {{{"Size", size}, {"Total", pieces}}}}}}}});
        Load(FirebaseDatabaseManager::CartItemDatabase());
        auto& orders = FirebaseDatabaseManager::OrderDatabase();
        // The length before the call tells a stored order from a callback that came without one.
        const std::size_t before = orders.List.size();
        bool stored = false;
        orders.AddData("BCA", "JNE", 18000, "Jl. Melati 7", "Jawa Barat", "Kota Bandung", "Coblong", [&] { stored = true; });
        // EXPECT rather than ASSERT, because ASSERT returns nothing and cannot be used in a method
        // that returns a string.
        EXPECT_TRUE(backend.PumpUntil([&] { return stored; }));
        // An unchanged list gives an empty id, which the test asserts against; going on would read
        // back() of a list that may be empty or report an older order.
        if (orders.List.size() == before) return {};
        // The price comes from the seeded catalogue, so the expected text is computed with the
        // app's own formatter and kept under the order's id for the script to compare.
        totals[orders.List.back()->OrderId] = Utility::ToCurrencyFormat(orders.List.back()->TotalPrice());
        createdOn[orders.List.back()->OrderId] = OrderDetailPanel::CreatedOnTitle(orders.List.back()->CreatedOn);
        return orders.List.back()->OrderId;
    }

    int Verb(const std::string& arguments) {
        // Runs the shop's program on the data folder of the backend that is serving at that
        // moment. Just the exit status is returned, so 0 means the verb was accepted.
        return testsupport::RunCommand(testsupport::BuiltProgram("dunmarel-backend") + " " + arguments + " --data-dir " +
                                       (backend.Folder() / "backend").string() + " 2>&1")
            .status;
    }
};

// The same shop with every customer's order write refused by the rules.
class E2EOrdersRefused : public E2EOrders {
protected:
    // SetUp is inherited, so the registration also runs under the refusing rules and has to
    // succeed there.
    E2EOrdersRefused() : E2EOrders(true) {}
};

} // namespace

// Two orders are needed: one stays waiting and is deleted, the other is moved on by the shop. The
// screenshot is the signal between the two sides, because the shop may act only once the script
// has the list on the screen.
TEST_F(E2EOrders, RowsFollowTheShopLiveCopyTheWaybillAndDeleteOnlyWhileWaiting) {
    std::vector<std::string> dialogs;
    // Collects messages raised while the test itself places orders; any entry fails the test
    // before the program is started.
    SetNativeMessagePresenter([&](const std::string& title, const std::string& text, const std::string&) { dialogs.push_back(title + ": " + text); });
    backend.InitializeDatabaseManager();
    const std::string me = backend.SignIn(kEmail, kPassword);
    Load(FirebaseDatabaseManager::ShopItemDatabase());
    Load(FirebaseDatabaseManager::OrderDatabase());
    const std::string waiting = PlaceOrder(me, 2);
    const std::string moved = PlaceOrder(me, 1);
    // The presenter holds dialogs by reference, so it is taken out before the assertions below can
    // leave the test.
    SetNativeMessagePresenter(nullptr);
    ASSERT_FALSE(waiting.empty());
    ASSERT_FALSE(moved.empty());
    // The streamed part is evaluated only on failure, so front() is not called on an empty vector.
    ASSERT_TRUE(dialogs.empty()) << dialogs.front();

    const std::string rows = "Panel Parent/OrderPanel/Content/OrderScroll/Viewport/OrderContentParent/";
    // A row is named after its order id, so the path picks out one order wherever it stands in the
    // list.
    const std::string a = rows + waiting + "/", b = rows + moved + "/";
    const auto listed = dir / "listed.png";
    // The order of steps matters: the waiting row and its detail are checked first, then the shot
    // is taken, and only then does the script wait up to 60 seconds for each change by the shop.
    // The deletion comes last, so the final dump shows one row gone and one kept.
    const std::string script = "waitfor //HomePanel visible 30\n"
                               "waitfor //FaderPanel hidden 10\n"
                               "waitfor //BusyPanel hidden 30\n"
                               // The bottom bar's entry shows the list, not the detail overlay.
                               "click //ButtonParent/Order\n"
                               "waitfor Panel Parent/OrderPanel visible 10\n"
                               "expect Panel Parent/OrderDetailPanel hidden\n"
                               "click //ButtonParent/Home\n"
                               "waitfor Panel Parent/HomePanel visible 10\n"
                               // So does the side menu's.
                               "click //ToggleMoreDetailPanelButton\n"
                               "wait 0.4\n"
                               "click //MoreDetailButtonParent/My Orders\n"
                               "waitfor Panel Parent/OrderPanel visible 10\n"
                               "wait 0.5\n" // the side menu slides away
                               "expect //CurrentStateText text=ORDER\n"
                               "expect Panel Parent/OrderDetailPanel hidden\n"
                               // A waiting order: delete possible, no waybill, nothing to copy.
                               "expect " + a + "OrderStatusText text=Waiting\n"
                               "expect " + a + "OrderResiText text=-\n"
                               "expect " + a + "OrderTotalText text=" + totals[waiting] + "\n"
                               "expect " + a + "DeleteOrderButton interactable\n"
                               "expect " + a + "CopyResiButton disabled\n"
                               // Its detail, over the list, until the back key.
                               "click " + rows + waiting + "\n"
                               "waitfor Panel Parent/OrderDetailPanel visible 5\n"
                               "expect //OrderDetailItem/Header/ItemNameText text=" + itemName + "\n"
                               "expect //OrderSizeQuantity/OrderSizeText text=" + itemSize + "\n"
                               "expect //OrderSizeQuantity/OrderTotalText text=2\n"
                               "expect //TotalItemDetailText text=" + totals[waiting] + "\n"
                               "expect //CourierCostText text=Rp18.000\n"
                               "expect //OrderDetailInfoText text=\"No rek: 1234567890\\nA / N BRV Store\"\n"
                               "expect //CreatedOnText text=" + createdOn[waiting] + "\n"
                               "expect //CityText text=Kota Bandung\n"
                               "key escape\n"
                               "waitfor Panel Parent/OrderDetailPanel hidden 5\n"
                               "expect Panel Parent/OrderPanel visible\n"
                               "shot " + listed.string() + "\n"
                               // The shop moves the other order on while the list is shown.
                               "waitfor " + b + "OrderStatusText text=\"On Delivery\" 60\n"
                               "waitfor " + b + "OrderResiText text=\"JNE0042\" 60\n"
                               "expect " + b + "DeleteOrderButton disabled\n"
                               "expect " + b + "CopyResiButton interactable\n"
                               "click " + b + "CopyResiButton\n"
                               "waitfor //MessageDialog/Title text=\"Nomor Resi\" 5\n"
                               "expect //MessageDialog/Message text=Resi number copied to the clipboard\n"
                               "expect @clipboard text=JNE0042\n"
                               "expect @browser text=https://cekresi.com/\n"
                               "click //MessageDialog/Ok\n"
                               "click " + a + "DeleteOrderButton\n"
                               // The row goes once the database has removed the order.
                               "waitfor //BusyPanel hidden 30\n"
                               "dump Panel Parent/OrderPanel/Content/OrderScroll\n"
                               "quit\n";
    // The script runs on its own thread because it blocks until the program ends, while the verbs
    // below have to run in the middle of it.
    auto run = std::async(std::launch::async, [&] { return Run(script); });

    // Once the list is on the screen, the shop's verbs move the second order on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    // Waiting on the future doubles as the 20 ms pause. The loop ends when the picture exists,
    // when the program has ended early, or after 90 seconds, so a script that fails early does not
    // cost the whole wait.
    while (!std::filesystem::exists(listed) && run.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
    }
    // Not fatal, so the test still reaches run.get() and can print how far the script came.
    EXPECT_TRUE(std::filesystem::exists(listed));
    // Status 2 is what the script waits to see as "On Delivery"; the same number is read back from
    // the database at the end.
    EXPECT_EQ(Verb("order " + moved + " status 2"), 0);
    EXPECT_EQ(Verb("order " + moved + " resi JNE0042"), 0);

    auto result = run.get();
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output.find(a + "OrderIdText |"), std::string::npos) << "the deleted order's row is gone:\n" << result.output;
    // The kept row proves that the dump did list rows; without it, the missing row above could
    // also mean an empty dump.
    EXPECT_NE(result.output.find(b + "OrderIdText |"), std::string::npos) << result.output;
    // The order must be gone from the database as well, not just from the screen.
    EXPECT_TRUE(backend.AdminGet("OrderData/" + waiting).is_null());
    EXPECT_EQ(backend.AdminGet("OrderData/" + moved)["OrderStatus"], 2);
}

TEST_F(E2EOrdersRefused, ADeletionTheBackendRefusesKeepsTheRowAndSaysSo) {
    const std::string me = backend.SignIn(kEmail, kPassword);
    const std::string id = "OrderData1798000000001";
    // Written through the admin side, since these rules refuse the customer's own order writes.
    // Status 0 is listed as "Waiting", the state in which the delete button can be pressed, and
    // UserId ties the order to the signed-in customer.
    backend.AdminPut("OrderData/" + id, {{"OrderStatus", 0}, {"OrderId", id}, {"UserId", me}, {"Resi", ""}, {"PaymentMethod", "BCA"},
                                         {"CarrierMethod", "JNE"}, {"CreatedOn", 1798000000000.0}, {"Province", "Jawa Barat"},
                                         {"Address", "Jl. Melati 7"}, {"City", "Kota Bandung"}, {"Subdistrict", "Coblong"},
                                         {"CourierCost", 18000}, {"CartItemList", nlohmann::json::array()}, {"indexOn", "UserId"}});
    const std::string row = "Panel Parent/OrderPanel/Content/OrderScroll/Viewport/OrderContentParent/" + id + "/";
    // Nothing has to happen during this run, so it is called directly. The busy panel must already
    // be hidden when the failure message shows, and the row is checked only after the message is
    // closed.
    auto result = Run("waitfor //HomePanel visible 30\n"
                      "waitfor //FaderPanel hidden 10\n"
                      "waitfor //BusyPanel hidden 30\n"
                      "click //ButtonParent/Order\n"
                      "waitfor Panel Parent/OrderPanel visible 10\n"
                      "expect " + row + "OrderStatusText text=Waiting\n"
                      "click " + row + "DeleteOrderButton\n"
                      "waitfor //MessageDialog/Title text=\"Hapus Order Gagal\" 30\n"
                      "expect //BusyPanel hidden\n"
                      "click //MessageDialog/Ok\n"
                      "expect //MessageDialog hidden\n"
                      // The order is still there, and so is its row, still deletable.
                      "expect " + row + "OrderIdText text=" + id + "\n"
                      "expect " + row + "DeleteOrderButton interactable\n"
                      "log\n"
                      "quit\n");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("[Message box] Hapus Order Gagal: Order " + id + " tidak dapat dihapus"), std::string::npos) << result.output;
    // The refusal has to hold in the database too: a row kept on the screen alone would not show
    // that the order survived.
    EXPECT_FALSE(backend.AdminGet("OrderData/" + id).is_null());
}

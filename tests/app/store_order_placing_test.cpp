// Placing an order against the real local backend: the stored record, the
// id from the cloud function, and the order stored before the cart is
// emptied, also when the backend refuses one of the two writes.

#include <gtest/gtest.h>

#include <fstream>

#include "app/Bases/IBusyCover.h"
#include "app/Bases/IRecordStore.h"
#include "app/Bases/NativeMessage.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Stores/IOrderServices.h"
#include "backend/Backend.h"
#include "backend_fixture.h"

using testing_app::BackendRunOptions;
using testing_app::BackendTestRun;

namespace {

// The shipped rules with one node's records made unwritable for customers.
std::string RulesRefusingWritesTo(const std::filesystem::path& folder, const std::string& node, const std::string& key) {
    // The shipped file is parsed afresh on each call, so what one case refuses never carries over
    // into another case's rules.
    std::ifstream in(backend::DefaultRulesFile());
    auto rules = nlohmann::json::parse(in);
    // Just the write rule of this one entry changes: "OrderData" with "$orderId" sets
    // rules/OrderData/$orderId/.write to false and leaves its read rule as shipped. A key that is
    // not there yet would be created silently, so node and key must match the shipped spelling.
    rules["rules"][node][key][".write"] = false;
    // The node is part of the name so that rules refusing different nodes can lie in the same
    // folder.
    auto path = folder / ("rules-refusing-" + node + ".json");
    // The unnamed stream closes at the end of this statement, so the file is complete before its
    // path is handed out.
    std::ofstream(path) << rules.dump(2);
    return path.string();
}

BackendRunOptions Refusing(const std::string& node, const std::string& key) {
    // Static, because the options carry only a path: the folder has to outlive this call and every
    // backend started from the options.
    static testsupport::TempDir folder{"dunmarel-refusing-rules"};
    BackendRunOptions options;
    options.backendSettings["rulesFile"] = RulesRefusingWritesTo(folder.Path(), node, key);
    return options;
}

// The run's services, with the analytics event and the cart's emptying noted.
class NotingOrderServices final : public IOrderServices {
public:
    Lines CartLines() override { return IOrderServices::Default().CartLines(); }
    void EmptyCart(std::function<void()> onEmptied) override {
        // Counts the requests to empty the cart, not their success: it reaches 1 even when the
        // rules refuse the cart write.
        ++emptied;
        IOrderServices::Default().EmptyCart(std::move(onEmptied));
    }
    // The event stops here and is not passed on to the default services, unlike the two calls
    // above.
    void LogOrderCreated(const std::string& orderId) override { created.push_back(orderId); }

    int emptied = 0;
    std::vector<std::string> created;
};

// Remembers the last state asked for. Tests set the field to true themselves, so finding it false
// later means that the store hid the cover.
class NotingBusyCover final : public IBusyCover {
public:
    void ShowBusyCover(bool shown) override { this->shown = shown; }
    bool shown = false;
};

struct Dialog {
    std::string title, text;
};

// A plain class instead of a gtest fixture, so that a test can build one per table case, each with
// its own backend options and with counters starting at zero.
class OrderPlacing {
public:
    // The order matters: the presenter and services are in place before the manager starts, the
    // sign-up gives the user id that the cart record needs, and the records are stored before the
    // collections load them.
    explicit OrderPlacing(BackendRunOptions options = {}) : run(std::move(options)) {
        SetNativeMessagePresenter([this](const std::string& t, const std::string& x, const std::string&) { dialogs.push_back({t, x}); });
        RunService<IOrderServices>::Install(&services);
        RunService<IBusyCover>::Install(&cover);
        run.InitializeDatabaseManager();
        me = run.SignUp("buyer@example.com");
        run.AdminPut("ShopItemData/Item001", {{"ItemId", "Item001"}, {"ItemName", "Kemeja"}, {"ItemPrice", 100},
                                              {"SizeQuantity", {{{"Size", "S"}, {"Quantity", 5}}, {{"Size", "M"}, {"Quantity", 5}}}}});
        // Two pieces of S and one of M make three pieces on a single cart line. At 100 each, plus
        // 18 for the courier, the order comes to 318.
        run.AdminPut("Cart/Cart001", {{"CartId", "Cart001"}, {"UserId", me}, {"CreatedOn", 1.0},
                                      {"ItemDataList", {{{"ShopItemId", "Item001"},
                                                         {"CartItemSizeList", {{{"Size", "S"}, {"Total", 2}}, {{"Size", "M"}, {"Total", 1}}}}}}}});
        Load(FirebaseDatabaseManager::ShopItemDatabase());
        Load(FirebaseDatabaseManager::CartItemDatabase());
        Load(FirebaseDatabaseManager::OrderDatabase());
    }
    // The presenter holds this object and the services are its members, so all three are
    // uninstalled here, while the members still exist.
    ~OrderPlacing() {
        RunService<IOrderServices>::Install(nullptr);
        RunService<IBusyCover>::Install(nullptr);
        SetNativeMessagePresenter(nullptr);
    }

    // A void function of its own because gtest's fatal assertions cannot be used in a constructor.
    // A failed wait leaves only this function; the constructor goes on with the next collection.
    template <class Collection>
    void Load(Collection& collection) {
        bool ready = false;
        // The listener goes in before Initialize, so a load that reports at once is heard too.
        collection.OnInitialized().AddListener([&] { ready = true; });
        collection.Initialize();
        ASSERT_TRUE(run.PumpUntil([&] { return ready; }));
    }

    // Places an order as the checkout does (the cover shown first) and waits
    // until it is stored or the customer has been told it is not.
    void Place(const std::string& address = "Jl. Merdeka 1") {
        cover.shown = true;
        FirebaseDatabaseManager::OrderDatabase().AddData("BCA", "JNE REG", 18, address, "DKI Jakarta", "Kota Jakarta Pusat", "Gambir",
                                                          [this] { ++completed; });
        // Success and refusal both end the wait, so one helper serves the tests of either outcome.
        ASSERT_TRUE(run.PumpUntil([this] { return completed > 0 || !dialogs.empty(); }));
        // The pause gives a second callback or dialog time to arrive, which is what makes the
        // later checks for exactly one meaningful.
        run.Seconds(0.5); // nothing further follows
    }
    std::vector<std::shared_ptr<OrderData>>& Orders() { return FirebaseDatabaseManager::OrderDatabase().List; }
    // Dereferenced without a check, so Cart001 must have been loaded, as the constructor does.
    Cart& UserCart() { return *FirebaseDatabaseManager::CartItemDatabase().GetItemById("Cart001"); }

    // Declared first, so it is built before the other members and destroyed after them.
    BackendTestRun run;
    NotingOrderServices services;
    NotingBusyCover cover;
    std::vector<Dialog> dialogs;
    std::string me;
    int completed = 0;
};

TEST(OrderStore, APlacedOrderIsStoredWaitingWithTheFunctionsIdAndThenTheCartIsEmptied) {
    OrderPlacing placing;
    // Count gives cart lines, not pieces: one line here, though it holds three pieces.
    ASSERT_EQ(placing.UserCart().Count(), 1u);
    // Copied before placing, since a placed order empties the cart's own list.
    auto lines = placing.UserCart().ItemDataList;
    placing.Place();

    // gtest evaluates the streamed text only when the check fails, that is when a dialog exists,
    // so front() is not reached on an empty list.
    EXPECT_TRUE(placing.dialogs.empty()) << placing.dialogs.front().text;
    EXPECT_EQ(placing.completed, 1);
    ASSERT_EQ(placing.Orders().size(), 1u);
    const auto& order = *placing.Orders().front();
    EXPECT_EQ(order.OrderStatus, OrderStatusEnum::Waiting);
    EXPECT_EQ(order.UserId, placing.me);
    EXPECT_EQ(order.CartItemList, lines); // the very line records, in cart order
    EXPECT_EQ(order.TotalPrice(), 3 * 100 + 18);
    // Rules out a time in seconds, which would be near 1.7e9.
    EXPECT_GT(order.CreatedOn, 1.6e12);
    EXPECT_TRUE(ComputeSortKey(order.OrderId).Key.has_value()) << order.OrderId;
    EXPECT_EQ(placing.services.created, std::vector<std::string>{order.OrderId});

    // Read straight from the backend, so the checks below see the stored JSON and not the list in
    // memory.
    auto stored = placing.run.AdminGet("OrderData/" + order.OrderId);
    std::vector<std::string> keys;
    for (auto& [key, value] : stored.items()) keys.push_back(key);
    // Sorted by byte value, which puts the lower-case indexOn after all the capitalised keys. The
    // comparison is exact: a field added to or dropped from the record fails it.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Address", "CarrierMethod", "CartItemList", "City", "CourierCost", "CreatedOn", "OrderId",
                                              "OrderStatus", "PaymentMethod", "Province", "Resi", "Subdistrict", "UserId", "indexOn"}));
    EXPECT_EQ(stored["Resi"], "");
    EXPECT_EQ(stored["OrderStatus"], 0);
    EXPECT_EQ(stored["indexOn"], "UserId");
    EXPECT_EQ(stored["CourierCost"], 18);
    EXPECT_EQ(stored["CartItemList"][0]["CartItemSizeList"][0], (nlohmann::json{{"Size", "S"}, {"Total", 2}}));

    EXPECT_EQ(placing.services.emptied, 1);
    EXPECT_EQ(placing.UserCart().Count(), 0u);
    // Holds whether the cart record stays without its list or is gone altogether, since contains
    // is false for null as well.
    EXPECT_FALSE(placing.run.AdminGet("Cart/Cart001").contains("ItemDataList"));
}

TEST(OrderStore, AnOrderTheBackendRefusesKeepsTheCartHidesTheCoverAndSaysSo) {
    struct Case {
        const char* what;
        // A function, so that each case's options, and any rules file they need, are made only
        // when its turn comes.
        std::function<BackendRunOptions()> options;
        // Differs only in the validation case, where 1001 characters under the unchanged rules are
        // what gets the order refused.
        std::string address;
    } cases[] = {
        {"the rules refuse every order", [] { return Refusing("OrderData", "$orderId"); }, "Jl. Merdeka 1"},
        {"the order fails validation", [] { return BackendRunOptions{}; }, std::string(1001, 'x')},
        {"the id function cannot be reached",
         [] {
             BackendRunOptions options;
             // Only the functions address is spoilt; the database stays reachable, so the failure
             // comes from fetching the id.
             options.adjustConfig = [](firebase::FirebaseConfig& config) { config.FunctionsUrl += "/no-such-folder"; };
             return options;
         },
         "Jl. Merdeka 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OrderPlacing placing(c.options());
        placing.Place(c.address);

        EXPECT_EQ(placing.completed, 0);
        ASSERT_EQ(placing.dialogs.size(), 1u);
        EXPECT_EQ(placing.dialogs[0].title, "Order Gagal");
        // The dialog tells the customer that the cart is still whole; the checks below hold it to
        // that, in memory and in the backend.
        EXPECT_NE(placing.dialogs[0].text.find("Keranjang anda masih utuh"), std::string::npos) << placing.dialogs[0].text;
        EXPECT_FALSE(placing.cover.shown);
        EXPECT_TRUE(placing.Orders().empty());
        EXPECT_TRUE(placing.services.created.empty());
        EXPECT_EQ(placing.services.emptied, 0);
        EXPECT_EQ(placing.UserCart().Count(), 1u);
        EXPECT_EQ(placing.run.AdminGet("Cart/Cart001")["ItemDataList"][0]["ShopItemId"], "Item001");
        // Null means that no order record exists at all, not even a partial one.
        EXPECT_TRUE(placing.run.AdminGet("OrderData").is_null());
    }
}

// Orders go to the backend (or not) as the case says, and the reply is then
// lost: the store hears a failure once the test lets it.
class LosingOrderReplies final : public IRecordStore {
public:
    void SaveRecord(const std::string& className, const std::string& id, std::string json, OnWriteCompleted done) override {
        // Records of other classes keep their normal saving and replies; only an order's reply is
        // held back.
        if (className != "OrderData") return IRecordStore::Default().SaveRecord(className, id, std::move(json), std::move(done));
        orderId = id;
        held = std::move(done);
        if (!reachesBackend) {
            // Nothing was sent, so there is nothing to wait for and the test may go on at once.
            answered = true;
            return;
        }
        // The real save gets this callback in place of the store's own. It sets the flag only on
        // success, so a refused save would show up as a timed-out wait in the test.
        IRecordStore::Default().SaveRecord(className, id, std::move(json), [this](const engine::Task<>& save) {
            answered = save.IsCompletedSuccessfully();
        });
    }
    void LoadRecord(const std::string& className, const std::string& id, OnReadCompleted onLoadCompleted,
                    OnDataChanged onDataChanged) override {
        // Reads are untouched, so the read-back after the failure finds what the backend really
        // holds.
        IRecordStore::Default().LoadRecord(className, id, std::move(onLoadCompleted), std::move(onDataChanged));
    }
    // The callback is taken out before it is called, leaving the field free should the call save
    // another order. It needs a held callback, so call it once per order save.
    void LoseReply() { std::exchange(held, nullptr)(engine::Task<>::FromFailure(engine::Failure::Plain("the connection was reset"))); }

    bool reachesBackend = true;
    bool answered = false;
    std::string orderId;
    OnWriteCompleted held;
};

TEST(OrderStore, AFailedSaveIsReadBackAndAStoredOrderStandsAfterAll) {
    struct Case {
        const char* what;
        bool reachesBackend;
        // The shop changes the status between the save and the read-back, so the record read
        // differs from the one sent.
        bool shopMovesItOnFirst;
        bool stands;
    } cases[] = {
        {"stored, the reply lost", true, false, true},
        {"stored and moved on by the shop before the read", true, true, true},
        {"never stored", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OrderPlacing placing;
        LosingOrderReplies store;
        store.reachesBackend = c.reachesBackend;
        // Installed after the constructor has loaded everything, so it affects the order placed
        // below and not the setup.
        RunService<IRecordStore>::Install(&store);
        placing.cover.shown = true;
        // Place cannot be used here: it waits for an outcome, and none can come while the reply is
        // held.
        FirebaseDatabaseManager::OrderDatabase().AddData("BCA", "JNE REG", 18, "Jl. Merdeka 1", "DKI Jakarta", "Kota Jakarta Pusat",
                                                          "Gambir", [&placing] { ++placing.completed; });
        // The save must have landed before the failure is delivered, or the read-back could run
        // too early and miss the order.
        ASSERT_TRUE(placing.run.PumpUntil([&] { return store.answered; }));
        if (c.shopMovesItOnFirst) placing.run.AdminPut("OrderData/" + store.orderId + "/OrderStatus", 1);
        store.LoseReply();
        ASSERT_TRUE(placing.run.PumpUntil([&] { return placing.completed > 0 || !placing.dialogs.empty(); }));
        placing.run.Seconds(0.5);
        // Uninstalled before the local store goes out of scope at the end of this pass.
        RunService<IRecordStore>::Install(nullptr);

        EXPECT_EQ(placing.completed, c.stands ? 1 : 0);
        EXPECT_EQ(placing.dialogs.size(), c.stands ? 0u : 1u);
        EXPECT_EQ(placing.services.emptied, c.stands ? 1 : 0);
        // An order that stands after the read-back is logged once, under the id it was saved with;
        // one that was never stored is not logged.
        EXPECT_EQ(placing.services.created, c.stands ? std::vector<std::string>{store.orderId} : std::vector<std::string>{});
        EXPECT_EQ(placing.UserCart().Count(), c.stands ? 0u : 1u);
        if (!c.stands) {
            EXPECT_FALSE(placing.cover.shown);
        }
    }
}

// The reverse of a refused order: the order write passes and only the cart write is refused, which
// must not undo the order or hold back the completion callback.
TEST(OrderStore, AnOrderStandsWhenTheCartCannotBeEmptied) {
    OrderPlacing placing(Refusing("Cart", "$cartId"));
    placing.Place();

    EXPECT_EQ(placing.completed, 1);
    ASSERT_EQ(placing.Orders().size(), 1u);
    EXPECT_EQ(placing.services.emptied, 1);
    EXPECT_FALSE(placing.run.AdminGet("OrderData/" + placing.Orders().front()->OrderId).is_null());
    // The stored cart still holds the line: the next load shows it again.
    EXPECT_EQ(placing.run.AdminGet("Cart/Cart001")["ItemDataList"][0]["ShopItemId"], "Item001");
}

TEST(OrderStore, AnEmptyCartPlacesNothing) {
    OrderPlacing placing;
    // Emptied in memory only; the stored cart still has its line, so the refusal must rest on the
    // loaded cart.
    placing.UserCart().Clear();
    placing.Place();
    ASSERT_EQ(placing.dialogs.size(), 1u);
    EXPECT_NE(placing.dialogs[0].text.find("kosong"), std::string::npos) << placing.dialogs[0].text;
    EXPECT_EQ(placing.completed, 0);
    // Place had set the cover to shown, so the early refusal has to hide it as well.
    EXPECT_FALSE(placing.cover.shown);
    EXPECT_TRUE(placing.run.AdminGet("OrderData").is_null());
}

} // namespace

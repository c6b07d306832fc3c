// The cart store against the local backend: the user's cart picked from the
// carts of every customer or made and stored before the load reports its
// end, lines of articles that left the catalogue dropped, the changes that
// store the cart whole, and what happens without a cart, with a reply of
// "GenerateId" that is no id record and with a refused write. Also: a
// collection initialised again (the next sign-in) hears each change once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Bases/IBusyCover.h"
#include "app/Bases/ICollectionServices.h"
#include "app/Bases/IRecordStore.h"
#include "app/Bases/NativeMessage.h"
#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Records/ProfileData.h"
#include "backend_fixture.h"
#include "firebase/FirebaseError.h"

using testing_app::BackendTestRun;

namespace {

// These tests run the cart collection against a backend seeded through AdminPut and compare what
// it holds in memory with what AdminGet reads back. The fixture loads the catalogue first, then
// signs a customer up, because cart lines are matched with the catalogue's articles and carts with
// the customer's id. A test then initialises the store and drives it through AddCart, RemoveCart,
// ClearCart or a change pushed from outside, pumping the run until a callback or listener answers.
// Replacement services are installed as plain pointers to local objects, so they have to be taken
// out again before those objects die.
nlohmann::json Item(const std::string& id, int price, std::vector<std::string> sizes) {
    // Starting from an explicit array keeps an article without sizes as [] where a default json
    // value would be null.
    nlohmann::json sizeList = nlohmann::json::array();
    for (auto& size : sizes) sizeList.push_back({{"Size", size}, {"Quantity", 5}});
    return {{"ItemId", id}, {"ItemName", id}, {"ItemPrice", price}, {"SizeQuantity", sizeList}};
}

// Serves both as seed and as expected value. Comparing json ignores the order of keys in an object
// but not the order of array entries, so sizes must be given in the catalogue's order, S, M, L for
// Item1.
nlohmann::json Line(const std::string& itemId, std::vector<std::pair<std::string, int>> sizes) {
    nlohmann::json list = nlohmann::json::array();
    for (auto& [size, total] : sizes) list.push_back({{"Size", size}, {"Total", total}});
    return {{"ShopItemId", itemId}, {"CartItemSizeList", list}};
}

nlohmann::json StoredCart(const std::string& id, const std::string& userId, nlohmann::json lines) {
    return {{"CartId", id}, {"UserId", userId}, {"CreatedOn", 1.7e12}, {"ItemDataList", std::move(lines)}};
}

// Counts shows and hides apart, so a test can prove that each cover that went up came down again,
// also after a failed save.
class CountingBusyCover : public IBusyCover {
public:
    int shown = 0;
    int hidden = 0;
    // The conditional yields the counter itself, not a copy: true raises shown, false raises
    // hidden.
    void ShowBusyCover(bool value) override { ++(value ? shown : hidden); }
};

// The run's collection services, with "GenerateId" answering what the test says.
class ScriptedIdServices : public ICollectionServices {
public:
    std::string reply;
    // Still the run's own database, so a load under this service reads real carts and differs just
    // in the id reply.
    std::optional<DatabaseReference> Root() override { return ICollectionServices::Default().Root(); }
    // Answers before the call returns, so the store gets its reply while it is still inside its
    // own request for an id.
    void GenerateId(const std::string&, std::function<void(const std::string&)> onIdGenerated) override { onIdGenerated(reply); }
    void LogErrorEvent(std::string_view collection, const std::string& message) override {
        ICollectionServices::Default().LogErrorEvent(collection, message);
    }
};

// A record store whose writes all fail.
class RefusingStore : public IRecordStore {
public:
    int writes = 0;
    void SaveRecord(const std::string&, const std::string&, std::string, OnWriteCompleted onSaveCompleted) override {
        ++writes;
        // The refusal travels through a real failed task, so the store's save callback receives
        // the failure in the form a backend write would give it.
        engine::Task<>::FromFailure(firebase::MakeFailure(firebase::ErrorCode::OperationNotAllowed, "Permission denied"))
            .ContinueWith([onSaveCompleted](engine::Task<> task) { onSaveCompleted(task); });
    }
    // Calls neither callback, so this store must not be installed while something waits for a
    // read.
    void LoadRecord(const std::string&, const std::string&, OnReadCompleted, OnDataChanged) override {}
};

// The cover and the dialog list are members because the services and the presenter point at them
// for the whole test; TearDown unhooks both before the members are destroyed.
class CartStore : public ::testing::Test {
protected:
    BackendTestRun run;
    std::string me;
    std::vector<std::string> dialogs;
    CountingBusyCover cover;

    void SetUp() override {
        SetNativeMessagePresenter([this](const std::string& title, const std::string& text, const std::string&) { dialogs.push_back(title + ": " + text); });
        run.InitializeDatabaseManager();
        // Item1 has three sizes and Item2 one. "Gone" and "AlsoGone" are deliberately absent, so
        // lines naming them stand for articles that left the catalogue.
        run.AdminPut("ShopItemData/Item1", Item("Item1", 100, {"S", "M", "L"}));
        run.AdminPut("ShopItemData/Item2", Item("Item2", 50, {"One"}));
        auto& catalogue = FirebaseDatabaseManager::ShopItemDatabase();
        bool loaded = false;
        // Added before Initialize, so the end of the load cannot pass unheard.
        catalogue.OnInitialized().AddListener([&] { loaded = true; });
        catalogue.Initialize();
        ASSERT_TRUE(run.PumpUntil([&] { return loaded; }));
        me = run.SignUp("cart@example.com");
        FirebaseAuthenticationManager::Instance()->ProfileData = std::make_shared<ProfileData>("cart@example.com");
        // Installed last: the counters start at zero after the catalogue load and the sign-up, and
        // what they count belongs to the test.
        RunService<IBusyCover>::Install(&cover);
    }
    void TearDown() override {
        RunService<IBusyCover>::Install(nullptr);
        SetNativeMessagePresenter(nullptr);
    }

    CartItemDatabase& Carts() { return FirebaseDatabaseManager::CartItemDatabase(); }

    // Initialises the store as the loading queue does; whether it reported ready.
    bool Load() {
        // The ready listeners stay with the store: each load has its own flag.
        auto ready = std::make_shared<bool>(false);
        Carts().OnInitialized().AddListener([ready] { *ready = true; });
        Carts().Initialize();
        // The pump gives up after a time limit and returns false, so a load that hangs shows up as
        // a failed expectation and does not block the run.
        return run.PumpUntil([&] { return *ready; });
    }
    // Runs a change and waits for its save; what the save reported.
    std::optional<bool> Saved(const std::function<void(CartItemDatabase::OnCartSaved)>& change) {
        // Three outcomes are kept apart: true, false, and empty when no answer came in time. A
        // test expecting false therefore also proves that the callback was called.
        std::optional<bool> saved;
        change([&](bool ok) { saved = ok; });
        run.PumpUntil([&] { return saved.has_value(); });
        return saved;
    }
};

} // namespace

TEST_F(CartStore, ACustomerWithoutCartGetsOneStoredBeforeTheLoadEnds) {
    run.AdminPut("Cart/Cart5", StoredCart("Cart5", "someone-else", {Line("Item1", {{"S", 1}, {"M", 0}, {"L", 0}})}));
    int changes = 0;
    // Attached before the load, so the change raised by the new cart itself is counted.
    Carts().OnUserCartChanged.AddListener([&] { ++changes; });
    bool ready = false;
    bool storedWhenReady = false;
    // The backend is read inside the listener, at the very moment the load reports its end. A
    // check after the pump could also pass if the write had landed a little later.
    Carts().OnInitialized().AddListener([&] {
        ready = true;
        auto cart = Carts().UserCart;
        storedWhenReady = cart && run.AdminGet("Cart/" + cart->CartId).value("UserId", "") == me;
    });
    Carts().Initialize();
    ASSERT_TRUE(run.PumpUntil([&] { return ready; }));
    ASSERT_NE(Carts().UserCart, nullptr);
    EXPECT_TRUE(storedWhenReady) << "the queue heard of the load before the new cart was stored";
    EXPECT_EQ(Carts().UserCart->UserId, me);
    EXPECT_GT(Carts().UserCart->CreatedOn, 0);
    EXPECT_EQ(Carts().UserCart->Count(), 0u);
    // The one entry is the seeded Cart5; the new cart is reached through UserCart and adds no
    // second entry here.
    ASSERT_EQ(Carts().List.size(), 1u) << "the other customer's cart is loaded too";
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(cover.shown, 1);
    EXPECT_EQ(cover.hidden, 1);
    // The streamed text is evaluated just when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(dialogs.empty()) << dialogs.front();
}

TEST_F(CartStore, TheUsersCartIsPickedAndLinesOfMissingArticlesAreDropped) {
    run.AdminPut("Cart/Cart1", StoredCart("Cart1", "someone-else", {Line("Gone", {{"S", 1}})}));
    // Two missing articles in a row, one kept line and a missing one at the end: a loop that skips
    // a line after erasing its neighbour would leave "AlsoGone" behind.
    run.AdminPut("Cart/Cart2", StoredCart("Cart2", me,
                                          {Line("Gone", {{"S", 1}}), Line("AlsoGone", {{"M", 2}}), Line("Item2", {{"One", 3}}),
                                           Line("Gone", {{"L", 1}})}));
    ASSERT_TRUE(Load());
    ASSERT_NE(Carts().UserCart, nullptr);
    EXPECT_EQ(Carts().UserCart->CartId, "Cart2");
    // Comparing shared pointers tests identity, so a copy with equal contents would fail.
    EXPECT_EQ(Carts().UserCart, Carts().GetItemById("Cart2")) << "the user's cart is the record in the list";
    ASSERT_EQ(Carts().UserCart->Count(), 1u);
    EXPECT_EQ((*Carts().UserCart)[0]->ShopItemId, "Item2");
    // Other customers' carts are cleaned by the same rule: the single line of Cart1 is dropped.
    EXPECT_EQ(Carts().GetItemById("Cart1")->Count(), 0u);
    // Only in memory: the stored cart keeps its lines until the next save.
    EXPECT_EQ(run.AdminGet("Cart/Cart2/ItemDataList").size(), 4u);
    EXPECT_EQ(cover.shown, 0) << "nothing was saved";
}

TEST_F(CartStore, AddingUpdatingRemovingAndClearingStoreTheWholeCart) {
    run.AdminPut("Cart/Cart3", StoredCart("Cart3", me, nlohmann::json::array()));
    ASSERT_TRUE(Load());
    auto& carts = Carts();
    int changes = 0;
    carts.OnUserCartChanged.AddListener([&] { ++changes; });

    // Pieces are matched to the article's sizes by position: {0, 2, 1} means S 0, M 2, L 1.
    const std::vector<int> pieces{0, 2, 1};
    // A null line asks for a new one; passing an existing line, as further down, edits that line.
    EXPECT_EQ(Saved([&](auto done) { carts.AddCart("Item1", nullptr, pieces, done); }), true);
    EXPECT_EQ(Saved([&](auto done) { carts.AddCart("Item1", nullptr, pieces, done); }), true);
    ASSERT_EQ(carts.UserCart->Count(), 2u) << "a second choice of one article is a second line";
    auto stored = run.AdminGet("Cart/Cart3/ItemDataList");
    ASSERT_EQ(stored.size(), 2u);
    // Sizes with no pieces are stored too, so the stored list is as long as the article's size
    // list.
    EXPECT_EQ(stored[1], Line("Item1", {{"S", 0}, {"M", 2}, {"L", 1}}));

    // Editing replaces the totals and does not add to them: S goes from 0 to 4, M from 2 to 0 and
    // L from 1 to 0, while the count stays at 2.
    auto first = (*carts.UserCart)[0];
    const std::vector<int> edited{4, 0, 0};
    EXPECT_EQ(Saved([&](auto done) { carts.AddCart("Item1", first, edited, done); }), true);
    EXPECT_EQ(carts.UserCart->Count(), 2u);
    EXPECT_EQ(run.AdminGet("Cart/Cart3/ItemDataList/0"), Line("Item1", {{"S", 4}, {"M", 0}, {"L", 0}}));

    EXPECT_EQ(Saved([&](auto done) { carts.RemoveCart(first, done); }), true);
    ASSERT_EQ(carts.UserCart->Count(), 1u);
    // With the first line gone, the second one moves up to index 0 in the database as well.
    EXPECT_EQ(run.AdminGet("Cart/Cart3/ItemDataList/0"), Line("Item1", {{"S", 0}, {"M", 2}, {"L", 1}}));

    EXPECT_EQ(Saved([&](auto done) { carts.ClearCart(done); }), true);
    EXPECT_EQ(carts.UserCart->Count(), 0u);
    // An emptied list leaves no child in the database, so null is expected, not []. The cart
    // record itself stays, as its UserId shows.
    EXPECT_TRUE(run.AdminGet("Cart/Cart3/ItemDataList").is_null());
    EXPECT_EQ(run.AdminGet("Cart/Cart3/UserId"), me);

    // Three calls of AddCart, one of RemoveCart and one of ClearCart: each successful save tells
    // the listeners once and shows and hides the cover once.
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(cover.shown, 5);
    EXPECT_EQ(cover.hidden, 5);
}

// The store is not loaded here, so UserCart is null. Each of the three calls still answers its
// callback with false and shows one dialog, and none gets as far as the busy cover.
TEST_F(CartStore, WithoutACartNothingChangesAndTheCustomerIsTold) {
    std::vector<int> pieces{1, 0, 0};
    EXPECT_EQ(Saved([&](auto done) { Carts().AddCart("Item1", nullptr, pieces, done); }), false);
    EXPECT_EQ(Saved([&](auto done) { Carts().ClearCart(done); }), false);
    EXPECT_EQ(Saved([&](auto done) { Carts().Save(done); }), false);
    EXPECT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(cover.shown, 0);
    EXPECT_TRUE(run.AdminGet("Cart").is_null());
}

TEST_F(CartStore, AReplyThatIsNoIdRecordEndsTheLoadWithoutCart) {
    // In turn: no JSON, JSON that is no object, an empty id, an id whose slash would split the
    // path, an id that is a number, and no text at all.
    for (const std::string reply : {"<html>Service Unavailable</html>", "[1,2]", R"({"Id":""})", R"({"Id":"a/b"})", R"({"Id":7})", ""}) {
        SCOPED_TRACE(reply);
        // A fresh object for each reply, uninstalled before the turn ends and destroys it.
        ScriptedIdServices services;
        services.reply = reply;
        RunService<ICollectionServices>::Install(&services);
        EXPECT_TRUE(Load()) << "the loading pass hangs";
        EXPECT_EQ(Carts().UserCart, nullptr);
        RunService<ICollectionServices>::Install(nullptr);
    }
    EXPECT_TRUE(run.AdminGet("Cart").is_null());
    EXPECT_EQ(cover.shown, 0);
    // The log gathers over all turns, so six replies must leave at least six lines.
    EXPECT_GE(testing_app::LinesMentioning(run.Log(), "The new cart got no id"), 6u);
}

TEST_F(CartStore, ARefusedWriteIsLoggedTheChangeKeptAndTheCoverHidden) {
    run.AdminPut("Cart/Cart4", StoredCart("Cart4", me, nlohmann::json::array()));
    ASSERT_TRUE(Load());
    int changes = 0;
    Carts().OnUserCartChanged.AddListener([&] { ++changes; });
    // Installed after the load, because its LoadRecord gives no answer.
    RefusingStore store;
    RunService<IRecordStore>::Install(&store);
    std::vector<int> pieces{0, 1, 0};
    EXPECT_EQ(Saved([&](auto done) { Carts().AddCart("Item1", nullptr, pieces, done); }), false);
    RunService<IRecordStore>::Install(nullptr);
    EXPECT_EQ(store.writes, 1);
    // The line stays in the cart in memory although the write failed, but the listeners are not
    // told: they hear of a change once it is saved.
    EXPECT_EQ(Carts().UserCart->Count(), 1u);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(cover.shown, 1);
    EXPECT_EQ(cover.hidden, 1);
    EXPECT_EQ(testing_app::LinesMentioning(run.Log(), "The cart was not saved: "), 1u);
}

TEST_F(CartStore, ACollectionInitialisedAgainHearsEachChangeOnce) {
    run.AdminPut("Cart/Cart6", StoredCart("Cart6", me, nlohmann::json::array()));
    ASSERT_TRUE(Load());
    // Both loads use the same store object, so a second subscription to the backend's changes
    // would add to the first.
    ASSERT_TRUE(Load()); // the next sign-in of the run
    std::vector<std::string> heard;
    // CreatedOn serves as a marker that tells the two pushes apart. Both sides format it with
    // to_string, so the texts match exactly.
    Carts().OnDatabaseChanged.AddListener([&](std::shared_ptr<Cart> cart, ChangeStatusEnum) { heard.push_back(cart->CartId + "/" + std::to_string(cart->CreatedOn)); });
    auto changed = StoredCart("Cart6", me, nlohmann::json::array());
    changed["CreatedOn"] = 1;
    run.AdminPut("Cart/Cart6", changed);
    ASSERT_TRUE(run.PumpUntil([&] { return !heard.empty(); }));
    // A second change marks the end of what the first could have caused.
    changed["CreatedOn"] = 2;
    run.AdminPut("Cart/Cart6", changed);
    ASSERT_TRUE(run.PumpUntil([&] { return heard.size() >= 2 && heard.back() == "Cart6/" + std::to_string(2.0); }));
    // A doubled subscription would repeat the entry for 1 before the entry for 2 arrives, and the
    // exact comparison would fail.
    EXPECT_EQ(heard, (std::vector<std::string>{"Cart6/" + std::to_string(1.0), "Cart6/" + std::to_string(2.0)}));
}

namespace {

// The run's record store, holding back each write until the test lets it
// through to the backend.
class HeldWritesStore : public IRecordStore {
public:
    std::vector<std::function<void()>> held;
    void SaveRecord(const std::string& className, const std::string& id, std::string json, OnWriteCompleted onSaveCompleted) override {
        // Captures by copy, since the references passed in may be gone when the test releases the
        // write. The released write goes to the default store, whatever is installed by then.
        held.push_back([=] { IRecordStore::Default().SaveRecord(className, id, json, onSaveCompleted); });
    }
    void LoadRecord(const std::string& className, const std::string& id, OnReadCompleted onLoadCompleted, OnDataChanged onDataChanged) override {
        IRecordStore::Default().LoadRecord(className, id, std::move(onLoadCompleted), std::move(onDataChanged));
    }
};

// Gives the article ids in cart order and dereferences each line, so the cart must have no empty
// slots.
std::vector<std::string> LineItems(const Cart& cart) {
    std::vector<std::string> items;
    for (const auto& line : cart) items.push_back(line->ShopItemId);
    return items;
}

} // namespace

TEST_F(CartStore, TheUsersCartFollowsWhatAnotherDeviceStores) {
    run.AdminPut("Cart/Cart7", StoredCart("Cart7", me, {Line("Item1", {{"S", 1}, {"M", 0}, {"L", 0}})}));
    ASSERT_TRUE(Load());
    auto& carts = Carts();
    int changes = 0;
    carts.OnUserCartChanged.AddListener([&] { ++changes; });
    // The shared pointer keeps the line alive after the cart has dropped it, which the edit
    // further down depends on.
    const auto kept = (*carts.UserCart)[0];

    // Another device adds a line: the line that did not change stays the object this device holds.
    run.AdminPut("Cart/Cart7", StoredCart("Cart7", me, {Line("Item1", {{"S", 1}, {"M", 0}, {"L", 0}}), Line("Item2", {{"One", 2}})}));
    ASSERT_TRUE(run.PumpUntil([&] { return carts.UserCart->Count() == 2; }));
    // Identity matters here: whoever holds the line while another device changes the cart can
    // still pass it to AddCart as an existing line.
    EXPECT_EQ((*carts.UserCart)[0], kept);
    EXPECT_EQ(carts.GetItemById("Cart7"), carts.UserCart);
    EXPECT_EQ(changes, 1);

    // It removes that line and adds one of an article the catalogue no longer holds.
    run.AdminPut("Cart/Cart7", StoredCart("Cart7", me, {Line("Item2", {{"One", 2}}), Line("Gone", {{"S", 1}})}));
    ASSERT_TRUE(run.PumpUntil([&] { return changes == 2; }));
    // A pushed cart is cleaned like a loaded one: "Gone" is dropped before the listeners look.
    EXPECT_EQ(LineItems(*carts.UserCart), std::vector<std::string>{"Item2"});

    // This device still edits the removed line: the choice comes back as a line of its own.
    const std::vector<int> pieces{0, 3, 0};
    EXPECT_EQ(Saved([&](auto done) { carts.AddCart("Item1", kept, pieces, done); }), true);
    // The held line is no longer in the cart, so nothing is edited in place; the choice goes to
    // the end, after Item2.
    EXPECT_EQ(LineItems(*carts.UserCart), (std::vector<std::string>{"Item2", "Item1"}));
    EXPECT_EQ(run.AdminGet("Cart/Cart7/ItemDataList/1"), Line("Item1", {{"S", 0}, {"M", 3}, {"L", 0}}));
    // The echo of this device's own write changes nothing and tells nobody again.
    run.Seconds(0.5);
    // A condition that is never true keeps the pump going for the full half second, so a late echo
    // would still be counted. The expected 3 are two pushes and one save.
    run.PumpUntil([] { return false; }, 0.5);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(LineItems(*carts.UserCart), (std::vector<std::string>{"Item2", "Item1"}));
}

TEST_F(CartStore, WhatWasStoredJustBeforeThisDevicesWriteDoesNotUndoIt) {
    run.AdminPut("Cart/Cart8", StoredCart("Cart8", me, nlohmann::json::array()));
    ASSERT_TRUE(Load());
    auto& carts = Carts();
    int changes = 0;
    carts.OnUserCartChanged.AddListener([&] { ++changes; });
    HeldWritesStore store;
    // In place just for the AddCart call, so exactly one write is caught and the rest of the test
    // talks to the backend directly.
    RunService<IRecordStore>::Install(&store);
    std::optional<bool> saved;
    const std::vector<int> pieces{1, 0, 0};
    carts.AddCart("Item1", nullptr, pieces, [&](bool ok) { saved = ok; });
    RunService<IRecordStore>::Install(nullptr);
    ASSERT_EQ(store.held.size(), 1u);
    // Another device stores first; this device hears it before its own write lands.
    int pushes = 0;
    // Counts every push the collection reports, including one that leaves the user's cart as it
    // is; that makes it the signal to wait for here.
    carts.OnDatabaseChanged.AddListener([&](std::shared_ptr<Cart>, ChangeStatusEnum) { ++pushes; });
    run.AdminPut("Cart/Cart8", StoredCart("Cart8", me, {Line("Item2", {{"One", 4}})}));
    ASSERT_TRUE(run.PumpUntil([&] { return pushes == 1; }));
    EXPECT_EQ(LineItems(*carts.UserCart), std::vector<std::string>{"Item1"}) << "undone by a change older than the write";
    // The write carries the whole cart, so it replaces the other device's Item2 line and does not
    // merge with it.
    store.held.front()();
    ASSERT_TRUE(run.PumpUntil([&] { return saved.has_value() && pushes == 2; })) << "the write and its echo";
    EXPECT_EQ(saved, true);
    EXPECT_EQ(LineItems(*carts.UserCart), std::vector<std::string>{"Item1"});
    EXPECT_EQ(run.AdminGet("Cart/Cart8/ItemDataList/0/ShopItemId"), "Item1");
    EXPECT_EQ(changes, 1) << "only the save told the counter";
    // What the other device stores after that write is taken.
    run.AdminPut("Cart/Cart8", StoredCart("Cart8", me, {Line("Item2", {{"One", 4}})}));
    // Once the own write and its echo are through, pushes count again: the cart turns to Item2
    // with 4 pieces, and the listeners hear their second change.
    ASSERT_TRUE(run.PumpUntil([&] { return LineItems(*carts.UserCart) == std::vector<std::string>{"Item2"}; }));
    EXPECT_EQ((*carts.UserCart)[0]->GetTotal("One"), 4);
    EXPECT_EQ(changes, 2);
}

// The database service's record operations against the local backend (with
// its access rules): addressing by class and id, whole-value saves, removals
// whose refusal still reaches the caller, single-record reads and their
// change listeners, and the second loading pass after a sign-in.

#include <gtest/gtest.h>

#include <optional>

#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/LoadingManager.h"
#include "backend_fixture.h"

using testing_app::BackendTestRun;

namespace {

// Gives each test its own backend and an initialized database service. Nobody is signed in until
// the test calls SignUp, and several tests depend on that.
class DatabaseManagerTest : public ::testing::Test {
protected:
    BackendTestRun run;
    void SetUp() override { run.InitializeDatabaseManager(); }
    FirebaseDatabaseManager& Manager() { return *FirebaseDatabaseManager::Instance(); }

    // Pumps frames until the save's callback has run and hands back a copy of its task. The result
    // is empty if the callback never came, so callers check it before looking at the task.
    std::optional<engine::Task<>> Save(const Cart& cart) {
        std::optional<engine::Task<>> done;
        Manager().SaveToDatabase(cart, [&](const engine::Task<>& task) { done = task; });
        EXPECT_TRUE(run.PumpUntil([&] { return done.has_value(); }));
        return done;
    }
};

// The id is the same for every cart, so tests can read and plant the record at Cart/Cart0001. The
// one line with two sizes gives the record a nested list, which the save test later empties.
Cart CartOf(const std::string& userId) {
    Cart cart;
    cart.CartId = "Cart0001";
    cart.UserId = userId;
    cart.CreatedOn = 1703322000000;
    auto line = std::make_shared<CartItemData>();
    line->ShopItemId = "A1";
    line->CartItemSizeList = {{"M", 2}, {"L", 1}};
    cart.ItemDataList.push_back(line);
    return cart;
}

} // namespace

TEST_F(DatabaseManagerTest, InitializeTakesTheRootAndQueuesTheCatalogue) {
    ASSERT_TRUE(Manager().Reference.has_value());
    EXPECT_EQ(Manager().Reference->Path(), "");
    ASSERT_FALSE(LoadingManager::Queue().empty());
    // Initialize only queues the catalogue load; no frame has run yet, so the job is still waiting
    // here.
    EXPECT_EQ(LoadingManager::Queue().back()->LoadingName, "ShopItemDatabase");
    // The four collections are made once and kept.
    EXPECT_EQ(&FirebaseDatabaseManager::ShopItemDatabase(), &FirebaseDatabaseManager::ShopItemDatabase());
}

TEST_F(DatabaseManagerTest, ASaveWritesTheRecordAsTheWholeValueOfClassSlashId) {
    const std::string uid = run.SignUp("saver@example.com");
    auto cart = CartOf(uid);
    auto first = Save(cart);
    ASSERT_TRUE(first && first->IsCompletedSuccessfully());
    // Both sides are compared as parsed JSON, so the order of the keys and the spacing do not
    // matter. AdminGet reads past the service under test, straight from the backend.
    EXPECT_EQ(run.AdminGet("Cart/Cart0001"), nlohmann::json::parse(engine::json::ToJsonText(cart)));

    // A key the record no longer has disappears with the next save.
    run.AdminPut("Cart/Cart0001/Leftover", "old");
    // The second save differs from the stored record in three ways: a planted key it does not
    // know, an emptied list and a new CreatedOn. A save that merged its fields would leave
    // Leftover and the old list behind; replacing the whole value removes both.
    cart.ItemDataList.clear();
    cart.CreatedOn = 5;
    auto second = Save(cart);
    ASSERT_TRUE(second && second->IsCompletedSuccessfully());
    auto stored = run.AdminGet("Cart/Cart0001");
    EXPECT_FALSE(stored.contains("Leftover"));
    EXPECT_FALSE(stored.contains("ItemDataList")) << "an empty list is no value in the tree";
    EXPECT_EQ(stored["CreatedOn"], 5);
}

TEST_F(DatabaseManagerTest, ARefusedSaveOrRemovalStillReachesTheCallerAndIsLogged) {
    // Signed out: the rules refuse both.
    auto saved = Save(CartOf("someone"));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->IsFaulted());
    OrderData order;
    order.OrderId = "o1";
    // Written with the admin secret, since the signed-out client could not do it. Without an
    // existing order, the check that it survived the refused removal would mean nothing.
    run.AdminPut("OrderData/o1", {{"OrderId", "o1"}, {"UserId", "u1"}, {"OrderStatus", 0}, {"Resi", ""}});
    std::optional<engine::Task<>> removed;
    Manager().RemoveFromDatabase(order, [&](const engine::Task<>& task) { removed = task; });
    ASSERT_TRUE(run.PumpUntil([&] { return removed.has_value(); }));
    EXPECT_TRUE(removed->IsFaulted());
    EXPECT_FALSE(run.AdminGet("OrderData/o1").is_null());
    bool logged = false;
    // The line has to be at Error level and contain the class and id, so that the log tells which
    // record was refused.
    for (auto& line : run.Log().Lines()) logged |= line.Level == engine::LogLevel::Error && line.Text.find("OrderData/o1") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(DatabaseManagerTest, ARemovalDeletesClassSlashId) {
    const std::string uid = run.SignUp("remover@example.com");
    // This order carries the id of the signed-in user, in contrast to the refused removal above,
    // which runs with nobody signed in.
    run.AdminPut("OrderData/o1", {{"OrderId", "o1"}, {"UserId", uid}, {"OrderStatus", 0}, {"Resi", ""}});
    OrderData order;
    // The id is all that is filled in: a removal addresses the record by class and id and needs
    // none of its other fields.
    order.OrderId = "o1";
    std::optional<engine::Task<>> removed;
    Manager().RemoveFromDatabase(order, [&](const engine::Task<>& task) { removed = task; });
    ASSERT_TRUE(run.PumpUntil([&] { return removed.has_value(); }));
    EXPECT_TRUE(removed->IsCompletedSuccessfully());
    EXPECT_TRUE(run.AdminGet("OrderData/o1").is_null());
}

TEST_F(DatabaseManagerTest, AnIdThatNamesNoSingleRecordIsRefusedAndNothingIsTouched) {
    run.SignUp("careful@example.com");
    run.AdminPut("OrderData/o2", {{"OrderId", "o2"}, {"UserId", "u2"}, {"OrderStatus", 0}, {"Resi", ""}});
    // An id with a slash would reach past the record: "o2/Resi" joined to the class gives
    // OrderData/o2/Resi, a single field inside order o2, and removing that would damage the order
    // instead of deleting it.
    for (const char* id : {"", "o2/Resi"}) {
        OrderData order;
        order.OrderId = id;
        std::optional<engine::Task<>> removed;
        Manager().RemoveFromDatabase(order, [&](const engine::Task<>& task) { removed = task; });
        // Even a refusal decided without the backend is delivered later, so callers can count on
        // the callback not running inside RemoveFromDatabase.
        EXPECT_FALSE(removed) << "the callback comes in a later frame";
        ASSERT_TRUE(run.PumpUntil([&] { return removed.has_value(); }));
        EXPECT_TRUE(removed->IsFaulted()) << id;
    }
    EXPECT_EQ(run.AdminGet("OrderData/o2")["Resi"], "");
}

TEST_F(DatabaseManagerTest, AReadWhileSignedOutDoesNothingAtAll) {
    Cart cart = CartOf("u1");
    bool called = false, changed = false;
    Manager().LoadFromDatabase(cart, [&](const engine::Task<firebase::database::DataSnapshot>*) { called = true; },
                               [&](ChildEventSender, const ChildChangedEventArgs&) { changed = true; });
    // Written after the read so that a listener attached by mistake would have a change to report;
    // the second of frames that follows gives it time to do so.
    run.AdminPut("Cart/Cart0001", nlohmann::json::parse(engine::json::ToJsonText(cart)));
    run.Seconds(1.0);
    EXPECT_FALSE(called);
    EXPECT_FALSE(changed);
    // The lines for a usable and for a missing reference both contain this text, so a count of
    // zero shows that the read returned before getting to either.
    EXPECT_EQ(testing_app::LinesMentioning(run.Log(), "Data reference"), 0u);
}

TEST_F(DatabaseManagerTest, AReadGivesTheRecordsSnapshotAndFollowsItsChildren) {
    const std::string uid = run.SignUp("reader@example.com");
    auto cart = CartOf(uid);
    run.AdminPut("Cart/Cart0001", nlohmann::json::parse(engine::json::ToJsonText(cart)));
    std::optional<firebase::database::DataSnapshot> snapshot;
    std::vector<ChildChangedEventArgs> events;
    // One call serves two purposes: the first callback receives the record once, the second is
    // called for later changes to its children.
    Manager().LoadFromDatabase(
        cart,
        [&](const engine::Task<firebase::database::DataSnapshot>* task) {
            ASSERT_NE(task, nullptr);
            ASSERT_TRUE(task->IsCompletedSuccessfully());
            snapshot = task->Result();
        },
        [&](ChildEventSender sender, const ChildChangedEventArgs& args) {
            EXPECT_NE(sender, nullptr);
            events.push_back(args);
        });
    ASSERT_TRUE(run.PumpUntil([&] { return snapshot.has_value(); }));
    EXPECT_TRUE(run.Log().Contains("[FirebaseDatabaseManager] Data reference Not Null"));
    EXPECT_TRUE(run.Log().Contains("[FirebaseDatabaseManager] Task is not null"));
    EXPECT_EQ(snapshot->Key(), "Cart0001");
    EXPECT_EQ(snapshot->Value(), nlohmann::json::parse(engine::json::ToJsonText(cart)));

    // Changes a single field from outside. The event names that child and its new value, not the
    // whole cart. Since events[0] has to be this change, the values already present must not have
    // been reported as changes before it.
    run.AdminPut("Cart/Cart0001/CreatedOn", 42);
    ASSERT_TRUE(run.PumpUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events[0].Snapshot.Key(), "CreatedOn");
    EXPECT_EQ(events[0].Snapshot.RawJson(), "42");
    EXPECT_FALSE(events[0].DatabaseError);
}

TEST_F(DatabaseManagerTest, AReadOfANodeWithoutValueCompletesWithTheKeyAndNoJson) {
    run.SignUp("empty@example.com");
    Cart missing;
    missing.CartId = "Cart9999";
    std::optional<firebase::database::DataSnapshot> snapshot;
    // A missing record is a successful read of nothing, not a fault. Callers have to ask Exists,
    // because the key comes back either way.
    Manager().LoadFromDatabase(
        missing,
        [&](const engine::Task<firebase::database::DataSnapshot>* task) {
            ASSERT_TRUE(task && task->IsCompletedSuccessfully());
            snapshot = task->Result();
        },
        nullptr);
    ASSERT_TRUE(run.PumpUntil([&] { return snapshot.has_value(); }));
    EXPECT_EQ(snapshot->Key(), "Cart9999");
    EXPECT_FALSE(snapshot->Exists());
    EXPECT_TRUE(snapshot->RawJson().empty());
}

TEST_F(DatabaseManagerTest, AReadOfAnIdThatNamesNoRecordCallsBackWithoutTask) {
    run.SignUp("noid@example.com");
    Cart cart;
    bool called = false;
    // With no usable id there is nothing to request, so the callback runs inside the call, with a
    // null task; no frame is pumped before the check. Callers therefore have to test the pointer
    // before using the task.
    Manager().LoadFromDatabase(cart, [&](const engine::Task<firebase::database::DataSnapshot>* task) {
        called = true;
        EXPECT_EQ(task, nullptr);
    }, nullptr);
    EXPECT_TRUE(called);
    EXPECT_TRUE(run.Log().Contains("[FirebaseDatabaseManager] Data reference Null"));
}

TEST_F(DatabaseManagerTest, LoadUserDataQueuesOrdersCartsAndMessagesInThatOrder) {
    // The catalogue queued by Initialize waits in the queue too; the pass runs it first.
    std::vector<std::string> names;
    Manager().LoadUserData(nullptr);
    // The names are copied before any frame runs, while every job is still waiting. The catalogue
    // comes first because SetUp queued it earlier.
    for (auto& job : LoadingManager::Queue()) names.push_back(job->LoadingName);
    EXPECT_EQ(names, (std::vector<std::string>{"ShopItemDatabase", "OrderDatabase", "CartItemDatabase", "MessageDatabase"}));
    // Signed out, the user collections fail to load: the pass still ends.
    EXPECT_TRUE(run.PumpUntil([] { return !LoadingManager::IsLoading(); }, 30));
}

TEST(DatabaseManagerBeforeInitialize, ASaveInitializesTheServiceOnTheSpot) {
    BackendTestRun run;
    // Added by hand and not through InitializeDatabaseManager, because the test needs a service on
    // which Initialize has not been called.
    auto* manager = run.App().Scene().Root().CreateChild("FirebaseDatabaseManager")->AddComponent<FirebaseDatabaseManager>();
    bool ready = false;
    manager->OnInitialized().AddListener([&] { ready = true; });
    ASSERT_FALSE(manager->Reference);
    const std::string uid = run.SignUp("early@example.com");
    std::optional<engine::Task<>> saved;
    manager->SaveToDatabase(CartOf(uid), [&](const engine::Task<>& task) { saved = task; });
    // Checked before pumping: the reference and the ready event have to be there when
    // SaveToDatabase returns, while the save itself completes in later frames.
    EXPECT_TRUE(manager->Reference.has_value());
    EXPECT_TRUE(ready) << "with all the effects of Initialize";
    ASSERT_FALSE(LoadingManager::Queue().empty());
    EXPECT_EQ(LoadingManager::Queue().back()->LoadingName, "ShopItemDatabase");
    ASSERT_TRUE(run.PumpUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(saved->IsCompletedSuccessfully());
    EXPECT_EQ(run.AdminGet("Cart/Cart0001")["UserId"], uid);
}

// The synchronised collection against the real local backend: loads, the
// order of the records, pushed changes and removals, and the ids that carry
// no sort key. Each test runs twice: with the lines of each child wanted
// (the catalogue keeps the children's text for them until the count is
// known) and without.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Bases/IScreenLog.h"
#include "app/Bases/NativeMessage.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "backend_fixture.h"
#include "device_token_session.h"

using testing_app::BackendTestRun;

namespace {

// The fixture binds the catalogue to a backend run and records the dialogs shown and the changes
// told. A test seeds a node, initialises the collection, pumps until the ready listener fires,
// then edits the node from outside and waits for the recorded changes before it looks at the list.
// The waiting is needed because loads and pushes arrive while the run is pumped, not inside the
// call that caused them. Messages and carts stand in where a test needs another kind of id or a
// node with access rules, and two plain tests check the id rules without a backend.
nlohmann::json Item(const std::string& id, const std::string& name, int price = 1000) {
    return {{"Favorite", false}, {"ItemId", id}, {"ItemName", name}, {"ItemCategory", "Shirt"}, {"ItemPrice", price}};
}

std::vector<std::string> Ids(const std::vector<std::shared_ptr<ShopItemData>>& list) {
    std::vector<std::string> ids;
    for (auto& item : list) ids.push_back(item->ItemId);
    return ids;
}

struct Dialog {
    std::string title, text, button;
};

// The screen log of a run whose sinks keep no information lines: the lines
// still go on, but loads are told not to make the costly ones.
class LinesUnwanted final : public IScreenLog {
public:
    void DebugLog(std::string_view line) override { IScreenLog::Default().DebugLog(line); }
    // Just this answer differs from the default log. Lines that are sent anyway still arrive, so
    // tests can look for "Children Count" in both runs.
    bool WantsLines() const override { return false; }
};

enum class ChildLines { Wanted, Unwanted };

// linesUnwanted is a member because the service keeps a pointer to it from SetUp to TearDown.
class CollectionTest : public ::testing::TestWithParam<ChildLines> {
protected:
    BackendTestRun run;
    LinesUnwanted linesUnwanted;
    std::vector<Dialog> dialogs;
    // Holds shared pointers, so a record that has left the list can still be inspected.
    std::vector<std::pair<std::shared_ptr<ShopItemData>, ChangeStatusEnum>> changes;

    void SetUp() override {
        // Installed before the first load, which asks whether the child lines are wanted. The
        // other run keeps the default log.
        if (GetParam() == ChildLines::Unwanted) RunService<IScreenLog>::Install(&linesUnwanted);
        SetNativeMessagePresenter([this](const std::string& t, const std::string& x, const std::string& b) { dialogs.push_back({t, x, b}); });
        run.InitializeDatabaseManager();
        // The first load adds nothing here: changes[0] is the first push after it.
        Catalogue().OnDatabaseChanged.AddListener(
            [this](std::shared_ptr<ShopItemData> item, ChangeStatusEnum status) { changes.emplace_back(item, status); });
    }
    void TearDown() override { RunService<IScreenLog>::Install(nullptr); }
    ShopItemDatabase& Catalogue() { return FirebaseDatabaseManager::ShopItemDatabase(); }

    // Binds the catalogue and runs its first load through Initialize.
    void InitializeCatalogue() {
        bool ready = false;
        Catalogue().OnInitialized().AddListener([&] { ready = true; });
        Catalogue().Initialize();
        // A failed ASSERT leaves just this helper; the calling test goes on and fails at its own
        // checks.
        ASSERT_TRUE(run.PumpUntil([&] { return ready; }));
    }
    // Lets the catalogue's event stream deliver what the server pushed.
    bool WaitForChanges(std::size_t count) {
        // At least, not exactly: one pump may deliver several changes at once.
        return run.PumpUntil([&] { return changes.size() >= count; });
    }
};

} // namespace

TEST(SortKey, IsTheNumberAfterThePrefixOrTheSixteenDigitsOfAPushId) {
    struct Case {
        const char* id;
        // Doubles hold whole numbers exactly up to 2^53, about 9.0e15. The largest key here,
        // 1579970411599831, is about 1.6e15, so comparing with == is exact.
        std::optional<double> key;
    } cases[] = {
        {"A10", 10},
        {"B2", 2},
        {"OrderData0000001703322000000", 1703322000000},
        {"0:1579970411599831%8e9256aef9fd7ecd", 1579970411599831},
        {"0:1579970411599831", 1579970411599831},
        {"12", std::nullopt},               // starts with a digit but is too short
        {"", std::nullopt},
        {"XYZ", std::nullopt},              // no digit: the key text is empty
        {"A1b", std::nullopt},              // "1b" is no number
        {"0:15799704115998x1%8e92", std::nullopt},
    };
    for (const auto& c : cases) {
        // An id starting with a letter is read from its first digit on, so "A10" gives 10 and the
        // leading zeros of the OrderData id fall away. An id starting with "0:" gives its sixteen
        // digits, and what follows the % is cut off.
        auto result = ComputeSortKey(c.id);
        EXPECT_EQ(result.Key, c.key) << c.id;
        // Key and error exclude each other: a text is given exactly when there is no key.
        EXPECT_EQ(result.Error.empty(), c.key.has_value()) << c.id;
    }
}

TEST(RecordKey, NamesExactlyOneChild) {
    EXPECT_TRUE(IsValidRecordKey("Cart0000000000000042"));
    // The colon and the percent sign must pass, because the ids of push messages contain them.
    EXPECT_TRUE(IsValidRecordKey("0:1579970411599831%8e9256aef9fd7ecd"));
    // An empty key would name the whole node and a slash a deeper child; the other characters and
    // the line break cannot be part of a database key.
    for (const char* bad : {"", "a/b", "a.b", "a#b", "a$b", "a[b", "a]b", "a\nb"}) EXPECT_FALSE(IsValidRecordKey(bad)) << bad;
    // The class name doubles as the name of the node, as the paths seeded in these tests show.
    EXPECT_EQ(RecordClassName<ShopItemData>(), "ShopItemData");
    EXPECT_EQ(RecordClassName<Message>(), "Message");
}

TEST_P(CollectionTest, LoadsTheNodeSortedByTheNumbersInTheIds) {
    // Sorted as text, A10 would come before A9 and B2 last. By number the order is 2, 9, 10,
    // whatever the letter in front.
    run.AdminPut("ShopItemData", {{"A10", Item("A10", "Ten")}, {"A9", Item("A9", "Nine")}, {"B2", Item("B2", "Two")}});
    InitializeCatalogue();
    EXPECT_EQ(Ids(Catalogue().List), (std::vector<std::string>{"B2", "A9", "A10"}));
    EXPECT_TRUE(Catalogue().IsLoaded);
    EXPECT_EQ(Catalogue().List[1]->ItemName, "Nine");
    EXPECT_TRUE(run.Log().Contains("[GuiManager] Add snapshot to list"));
    EXPECT_TRUE(run.Log().Contains("[GuiManager] Children Count: 3"));
    EXPECT_TRUE(run.Log().Contains("[GuiManager] Database Loaded"));
    // Every child's JSON is written as it came and as read back, when
    // wanted: after the count, in the order of the node.
    std::vector<std::string> lines;
    // The prefix with its blank is 13 characters long, so substr(13) leaves the bare message.
    for (const auto& line : run.Log().Lines())
        if (line.Text.rfind("[GuiManager] ", 0) == 0) lines.push_back(line.Text.substr(13));
    auto first = std::find(lines.begin(), lines.end(), "Add snapshot to list");
    ASSERT_NE(first, lines.end());
    // Drops what was logged before this load, so that index 0 is "Add snapshot to list" and the
    // positions below are fixed.
    lines.erase(lines.begin(), first);
    // Three children with two lines each, as received and as read back, make 6.
    const std::size_t childLines = GetParam() == ChildLines::Wanted ? 6 : 0;
    // Guards the indexes below, the highest of which is 2 + childLines.
    ASSERT_GE(lines.size(), 3 + childLines);
    EXPECT_EQ(lines[1], "Children Count: 3");
    const char* inNodeOrder[] = {"A10", "A9", "B2"};
    // i / 2 pairs the lines with the children: 0 and 1 belong to A10, 2 and 3 to A9, 4 and 5 to
    // B2. This is the node's order, not the sorted order of the list.
    for (std::size_t i = 0; i < childLines; ++i)
        EXPECT_NE(lines[2 + i].find(std::string("\"ItemId\":\"") + inNodeOrder[i / 2] + "\""), std::string::npos) << lines[2 + i];
    EXPECT_EQ(lines[2 + childLines], "Database Loaded");
    EXPECT_EQ(testing_app::LinesMentioning(run.Log(), "\"ItemName\":\"Nine\""), childLines ? 2u : 0u);
    EXPECT_TRUE(dialogs.empty());
}

TEST_P(CollectionTest, PushMessageIdsSortByTheirSixteenDigitsAlone) {
    run.SignUp("chat@example.com");
    testing_app::DeviceTokenSession device("this-device");
    // The parts after the % run against the digits: the latest id has the lowest start and the
    // earliest the highest. A key that let them weigh in could not give the expected order
    // reliably.
    const std::string late = "0:1579970411599831%00000000aaaaaaaa";
    const std::string early = "0:1566819879327140%ffffffffffffffff";
    const std::string middle = "0:1570000000000000%0";
    nlohmann::json node;
    for (auto& id : {late, early, middle}) node[id] = {{"MessageId", id}, {"to", "this-device"}};
    run.AdminPut("Message", node);
    auto& messages = FirebaseDatabaseManager::MessageDatabase();
    bool ready = false;
    messages.OnInitialized().AddListener([&] { ready = true; });
    messages.Initialize();
    ASSERT_TRUE(run.PumpUntil([&] { return ready; }));
    ASSERT_EQ(messages.List.size(), 3u);
    EXPECT_EQ(messages.List[0]->MessageId, early);
    EXPECT_EQ(messages.List[1]->MessageId, middle);
    EXPECT_EQ(messages.List[2]->MessageId, late);
}

TEST_P(CollectionTest, AChangedChildReplacesItsRecordInPlace) {
    run.AdminPut("ShopItemData", {{"A10", Item("A10", "Ten")}, {"A9", Item("A9", "Nine")}, {"B2", Item("B2", "Two")}});
    InitializeCatalogue();
    // Keeps the old record alive, to show below that a push builds a new object and does not write
    // into this one.
    auto before = Catalogue().List[1];
    run.AdminPut("ShopItemData/A9", Item("A9", "Nine, reduced", 500));
    ASSERT_TRUE(WaitForChanges(1));
    ASSERT_EQ(Catalogue().List.size(), 3u);
    EXPECT_EQ(Ids(Catalogue().List), (std::vector<std::string>{"B2", "A9", "A10"}));
    EXPECT_NE(Catalogue().List[1], before) << "a pushed change is a new record";
    EXPECT_EQ(Catalogue().List[1]->ItemPrice, 500);
    // The listeners get the same object the list now holds, so both see one state.
    EXPECT_EQ(changes[0].first, Catalogue().List[1]);
    EXPECT_EQ(changes[0].second, ChangeStatusEnum::Changed);
    EXPECT_EQ(before->ItemName, "Nine") << "whoever kept the old record keeps it unchanged";
}

TEST_P(CollectionTest, AChangeOfARecordNotInTheListOnlyTellsTheListeners) {
    run.AdminPut("ShopItemData", {{"A1", Item("A1", "One")}});
    InitializeCatalogue();
    // Added after the load: not followed. Its later change is told but not added.
    run.AdminPut("ShopItemData/C5", Item("C5", "Five"));
    // Writes a single field, yet the record told is the whole child: its ItemId is there too. The
    // earlier addition raised nothing, so this is the first change.
    run.AdminPut("ShopItemData/C5/ItemName", "Five, new");
    ASSERT_TRUE(WaitForChanges(1));
    EXPECT_EQ(Ids(Catalogue().List), (std::vector<std::string>{"A1"}));
    EXPECT_EQ(changes[0].first->ItemId, "C5");
    EXPECT_EQ(changes[0].first->ItemName, "Five, new");
    EXPECT_EQ(changes[0].second, ChangeStatusEnum::Changed);
}

TEST_P(CollectionTest, ARemovedChildLeavesTheListAndIsToldAsItWas) {
    run.AdminPut("ShopItemData", {{"A10", Item("A10", "Ten")}, {"B2", Item("B2", "Two")}});
    InitializeCatalogue();
    run.AdminDelete("ShopItemData/B2");
    ASSERT_TRUE(WaitForChanges(1));
    EXPECT_EQ(Ids(Catalogue().List), (std::vector<std::string>{"A10"}));
    EXPECT_EQ(changes[0].second, ChangeStatusEnum::Removed);
    EXPECT_EQ(changes[0].first->ItemId, "B2");
    // The record comes with its last known values, so a listener can still tell what was removed.
    EXPECT_EQ(changes[0].first->ItemName, "Two");
}

TEST_P(CollectionTest, AChildThatNoLongerReadsAsARecordIsToldAsARemoval) {
    run.AdminPut("ShopItemData", {{"A10", Item("A10", "Ten")}, {"B2", Item("B2", "Two")}});
    InitializeCatalogue();
    // The pointer the list holds, to be compared with the one the removal hands out.
    auto held = Catalogue().GetItemById("B2");
    run.AdminPut("ShopItemData/C5", Item("C5", "Five")); // added after the load: not in the list
    // Each child in turn becomes something that is no record.
    run.AdminPut("ShopItemData/B2", 5);
    // Waiting after each edit fixes the order: B2 is changes[0] and C5 is changes[1].
    ASSERT_TRUE(WaitForChanges(1));
    run.AdminPut("ShopItemData/C5", "sold out");
    ASSERT_TRUE(WaitForChanges(2));
    EXPECT_EQ(Ids(Catalogue().List), (std::vector<std::string>{"A10"}));
    EXPECT_EQ(changes[0].first, held) << "the listeners hear the very record the list held";
    EXPECT_EQ(changes[0].second, ChangeStatusEnum::Removed);
    // C5 was in no list and its new value cannot be read as a record, so the key is what is left
    // to identify it.
    EXPECT_EQ(changes[1].first->ItemId, "C5") << "a record not in the list is told by its key";
    EXPECT_EQ(changes[1].second, ChangeStatusEnum::Removed);
    EXPECT_EQ(testing_app::LinesMentioning(run.Log(), "B2 is not a ShopItemData record: 5"), 1u);
}

TEST_P(CollectionTest, ASecondLoadEmptiesTheListAndRaisesOnlyTheListenersAddedSince) {
    run.AdminPut("ShopItemData", {{"A1", Item("A1", "One")}});
    InitializeCatalogue();
    int first = 0, second = 0;
    // Added after the first load has ended, so it waits for the next one, like the callback passed
    // to LoadDatabase.
    Catalogue().OnDatabaseLoaded.AddListener([&] { ++first; });
    run.AdminPut("ShopItemData/A2", Item("A2", "Two"));
    Catalogue().LoadDatabase([&] { ++second; });
    // The list is cleared within the call itself, so code that reads it before the load ends finds
    // no records.
    EXPECT_TRUE(Catalogue().List.empty()) << "the list is empty while the load waits";
    ASSERT_TRUE(run.PumpUntil([&] { return second > 0; }));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    // A2 was added after the first load and enters the list through this reload.
    EXPECT_EQ(Ids(Catalogue().List), (std::vector<std::string>{"A1", "A2"}));
    // A third load raises neither: each listener heard its one load.
    bool third = false;
    Catalogue().LoadDatabase([&] { third = true; });
    ASSERT_TRUE(run.PumpUntil([&] { return third; }));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_P(CollectionTest, ANodeWithoutChildrenLoadsEmptyAndCountsAsLoaded) {
    // Nothing was seeded, so the node does not exist. That counts as a successful load of zero
    // records, unlike a refused read, which leaves IsLoaded false.
    InitializeCatalogue();
    EXPECT_TRUE(Catalogue().List.empty());
    EXPECT_TRUE(Catalogue().IsLoaded);
    EXPECT_TRUE(run.Log().Contains("[GuiManager] Children Count: 0"));
    EXPECT_TRUE(run.Log().Contains("[GuiManager] Database Loaded"));
}

TEST_P(CollectionTest, GetItemByIdFindsTheVeryRecordOrNothing) {
    // Both ids have the sort key 1 and differ just in case, so neither the key nor a comparison
    // that ignores case could tell them apart.
    run.AdminPut("ShopItemData", {{"A1", Item("A1", "One")}, {"a1", Item("a1", "lower")}});
    InitializeCatalogue();
    auto found = Catalogue().GetItemById("A1");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ItemName, "One") << "ids compare exactly";
    EXPECT_NE(std::find(Catalogue().List.begin(), Catalogue().List.end(), found), Catalogue().List.end()) << "the very record of the list";
    EXPECT_EQ(Catalogue().GetItemById("Z9"), nullptr);
    EXPECT_EQ(Catalogue().GetItemById(""), nullptr);
}

TEST_P(CollectionTest, ARecordWithoutSortKeyIsReportedAndDropped) {
    // XYZ has no digit and so no place in the order, while its neighbours must still load and
    // sort.
    run.AdminPut("ShopItemData", {{"A1", Item("A1", "One")}, {"XYZ", Item("XYZ", "No number")}, {"B3", Item("B3", "Three")}});
    InitializeCatalogue();
    EXPECT_EQ(Ids(Catalogue().List), (std::vector<std::string>{"A1", "B3"}));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Error Occurred");
    EXPECT_EQ(dialogs[0].text, "There is an Exception, please contact our developer for further information, thank you\n-BRV Developer");
    EXPECT_EQ(dialogs[0].button, "OK");
    // Level and text are checked on the same line, which a plain search for the text would not do.
    bool errorLogged = false;
    for (auto& line : run.Log().Lines())
        errorLogged |= line.Level == engine::LogLevel::Error && line.Text.find("\"XYZ\" carries no sort key") != std::string::npos;
    EXPECT_TRUE(errorLogged);
    // The app may not write the catalogue: its deletion is refused and reported.
    ASSERT_TRUE(run.PumpUntil([&] { return testing_app::LinesMentioning(run.Log(), "ShopItemDatabase: the record XYZ could not be deleted") > 0; }));
    // The record is gone from the list in memory but still in the database, so it would be
    // reported again on the next load.
    EXPECT_FALSE(run.AdminGet("ShopItemData/XYZ").is_null());
}

TEST_P(CollectionTest, AMarkedRecordTheCustomerMayWriteIsDeleted) {
    const std::string uid = run.SignUp("marked@example.com");
    const std::string good = "Cart1579970411599831";
    // Both carts belong to the signed-in customer, so the deletion of XYZ is permitted here,
    // unlike in the catalogue.
    run.AdminPut("Cart", {{good, {{"CartId", good}, {"UserId", uid}}}, {"XYZ", {{"CartId", "XYZ"}, {"UserId", uid}}}});
    auto& carts = FirebaseDatabaseManager::CartItemDatabase();
    bool ready = false;
    carts.OnInitialized().AddListener([&] { ready = true; });
    carts.Initialize();
    ASSERT_TRUE(run.PumpUntil([&] { return ready; }));
    ASSERT_EQ(carts.List.size(), 1u);
    EXPECT_EQ(carts.List[0]->CartId, good);
    // The deletion goes on after the load has reported its end, so the backend is asked again
    // until the child is gone.
    ASSERT_TRUE(run.PumpUntil([&] { return run.AdminGet("Cart/XYZ").is_null(); }));
    EXPECT_FALSE(run.AdminGet("Cart/" + good).is_null());
}

TEST_P(CollectionTest, ARecordWithoutIdIsDroppedButTheNodeIsNeverDeleted) {
    // An empty id would address the whole node: the record only leaves the list.
    run.AdminPut("ShopItemData", {{"A1", Item("A1", "One")}, {"K7", {{"ItemName", "no id"}}}, {"N1", 5}});
    InitializeCatalogue();
    EXPECT_EQ(Ids(Catalogue().List), (std::vector<std::string>{"A1"}));
    // Leaves time for a deletion to reach the backend, so that the checks below would notice one.
    run.Seconds(0.5);
    auto node = run.AdminGet("ShopItemData");
    EXPECT_TRUE(node.contains("A1"));
    EXPECT_TRUE(node.contains("K7"));
    EXPECT_TRUE(node.contains("N1"));
    EXPECT_EQ(testing_app::LinesMentioning(run.Log(), "N1 is not a ShopItemData record: 5"), 1u);
}

TEST_P(CollectionTest, AFailedFirstLoadReportsAndLetsTheLoadingPassGoOn) {
    // Nobody is signed in: the carts may not be read.
    auto& carts = FirebaseDatabaseManager::CartItemDatabase();
    // Two separate signals: ready means the loading pass may go on, loaded means the records are
    // there. A failed load raises just the first.
    bool ready = false, loaded = false;
    carts.OnInitialized().AddListener([&] { ready = true; });
    carts.OnDatabaseLoaded.AddListener([&] { loaded = true; });
    carts.Initialize();
    ASSERT_TRUE(run.PumpUntil([&] { return ready; }));
    EXPECT_FALSE(loaded) << "a failed load is no load";
    EXPECT_FALSE(carts.IsLoaded);
    EXPECT_TRUE(carts.List.empty());
    EXPECT_TRUE(run.Log().Contains("[GuiManager] Operation Not Allowed"));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Loading Failed");
    EXPECT_EQ(dialogs[0].text, "Your cart could not be loaded (Operation Not Allowed). Please check your connection and open the app again.");
    // A later load that succeeds raises the waiting listeners; the queue hears nothing twice.
    run.SignUp("cart@example.com");
    int readyCount = 0;
    // Initialize raised this event when the first load failed. A plain LoadDatabase does not raise
    // it, though running Initialize again would.
    carts.OnInitialized().AddListener([&] { ++readyCount; });
    // No callback of its own: success is seen through the listener that has been waiting since
    // before the failure.
    carts.LoadDatabase(nullptr);
    ASSERT_TRUE(run.PumpUntil([&] { return loaded; }));
    EXPECT_TRUE(carts.IsLoaded);
    EXPECT_EQ(readyCount, 0);
}

// Runs each TEST_P once per value. The lambda gives readable endings, which may hold just letters,
// digits and underscores; without it they would be 0 and 1.
INSTANTIATE_TEST_SUITE_P(ChildLines, CollectionTest, ::testing::Values(ChildLines::Wanted, ChildLines::Unwanted),
                         [](const ::testing::TestParamInfo<ChildLines>& info) { return info.param == ChildLines::Wanted ? "LinesWanted" : "LinesUnwanted"; });

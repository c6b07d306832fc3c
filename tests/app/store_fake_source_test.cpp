// The synchronised collection without a backend: the run's collection
// services are a fake, and the node's reads and pushed changes come from the
// test. What a live server cannot be made to do on cue is tested here: a
// change pushed before the first load has ended, a read that is cancelled,
// a collection that has no root yet, the analytics event of a bad id.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AppTestRun.h"
#include "app/Bases/Database.h"
#include "app/Bases/ICollectionServices.h"
#include "app/Bases/NativeMessage.h"
#include "app/Records/ShopItemData.h"
#include "firebase/FirebaseError.h"
#include "firebase/database/DatabaseClient.h"
#include "firebase/database/NodeListener.h"

namespace {

using firebase::database::DataSnapshot;
using firebase::database::NodeListener;

// Stands in for the run's collection services. Tests set the root before they call Initialize and
// read the error events afterwards. GenerateId fails the test when called, because loading and
// listening must not ask for a new id.
class FakeCollectionServices : public ICollectionServices {
public:
    // The root the collection binds below; nothing: no root yet.
    std::optional<DatabaseReference> root;
    std::vector<std::pair<std::string, std::string>> errorEvents;

    std::optional<DatabaseReference> Root() override { return root; }
    void GenerateId(const std::string&, std::function<void(const std::string&)>) override { ADD_FAILURE() << "no id is asked for"; }
    // The view is copied into a string of its own, since the text behind it need not outlive the
    // call.
    void LogErrorEvent(std::string_view collection, const std::string& message) override {
        errorEvents.emplace_back(std::string(collection), message);
    }
};

// The catalogue collection reading and hearing its node from the test.
class FedCatalogue : public Database<ShopItemData> {
public:
    // The test completes this source itself and so decides when the first load ends and with what
    // outcome. Until then the read stays pending.
    engine::TaskCompletionSource<Snapshot> read;
    std::vector<std::string> readPaths;
    // Exists from construction, so a test can invoke its events at any moment. The empty weak
    // pointer means that no detacher stands behind it.
    std::shared_ptr<NodeListener> listener = std::make_shared<NodeListener>("ShopItemData", std::weak_ptr<NodeListener::Detacher>());

    std::string_view ClassName() const override { return "ShopItemDatabase"; }
    std::string_view DisplayName() const override { return "the catalogue"; }
    // Each read gets a task of the same source. Once the source is completed, a second load ends
    // as the first one did, which the failed-load test relies on.
    engine::Task<Snapshot> ReadNode(const DatabaseReference& node) override {
        readPaths.push_back(node.Path());
        return read.GetTask();
    }
    std::shared_ptr<NodeListener> ListenToNode(const DatabaseReference&) override { return listener; }
};

engine::json::Json Item(const std::string& id, const std::string& name) { return {{"ItemId", id}, {"ItemName", name}}; }

// Keeps the order of the list, so comparing the result checks the sorting as well as the content.
std::vector<std::string> Ids(const std::vector<std::shared_ptr<ShopItemData>>& list) {
    std::vector<std::string> ids;
    for (const auto& record : list) ids.push_back(record->ItemId);
    return ids;
}

// Connects the fakes to a run and records what the collection tells the outside: dialogs, changes
// and the initialized event. SetUp only installs and subscribes. Each test calls Initialize
// itself, so it can still alter the root or push a change at a chosen moment.
class FedCollectionTest : public ::testing::Test {
protected:
    // Must stay above the client, whose initialiser calls run.Scene(): members are built in the
    // order of their declaration.
    testing_app::AppTestRun run;
    // Never contacted: the collection's reads and listeners are the test's.
    firebase::database::DatabaseClient client{[] {
                                                  firebase::FirebaseConfig config;
                                                  config.DatabaseUrl = "http://127.0.0.1:9";
                                                  return config;
                                              }(),
                                              run.Scene(), nullptr};
    FakeCollectionServices services;
    FedCatalogue catalogue;
    std::vector<std::string> dialogs;
    std::vector<std::pair<std::string, ChangeStatusEnum>> changes;
    int initialized = 0;

    void SetUp() override {
        // A reference made from the client alone adds no path of its own, so the node is read as
        // plain "ShopItemData".
        services.root = DatabaseReference(client);
        RunService<ICollectionServices>::Install(&services);
        SetNativeMessagePresenter([this](const std::string& title, const std::string& text, const std::string&) {
            dialogs.push_back(title + ": " + text);
        });
        catalogue.OnInitialized().AddListener([this] { ++initialized; });
        catalogue.OnDatabaseChanged.AddListener([this](std::shared_ptr<ShopItemData> record, ChangeStatusEnum status) {
            // Stored as text, such as "A2/early", so the entry keeps the name the record had when
            // the event was raised.
            changes.emplace_back(record->ItemId + "/" + record->ItemName, status);
        });
    }
    // The installed pointer refers to a member of this fixture, so it is withdrawn before that
    // member is destroyed.
    void TearDown() override { RunService<ICollectionServices>::Install(nullptr); }

    // Invokes the event directly, without a frame in between: the handlers have run by the time
    // Push returns, and tests check their effect on the next line.
    void Push(const std::string& id, const std::string& name) {
        catalogue.listener->OnChildChanged.Invoke(DataSnapshot::FromJson(id, Item(id, name)));
    }
};

} // namespace

TEST_F(FedCollectionTest, AChangePushedBeforeTheFirstLoadEndsIsHeardAndTheLoadThenFillsTheList) {
    catalogue.Initialize();
    EXPECT_EQ(catalogue.readPaths, (std::vector<std::string>{"ShopItemData"})) << "the node named after the record class";

    Push("A2", "early");
    EXPECT_TRUE(catalogue.List.empty()) << "a change adds nothing to the list";
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(initialized, 0);

    // The ids are chosen so that sorting by text and sorting by number give different orders.
    catalogue.read.SetResult(DataSnapshot::FromJson(
        "ShopItemData", {{"A10", Item("A10", "ten")}, {"A2", Item("A2", "two")}, {"B1", Item("B1", "one")}}));
    run.Frames(2);
    // Sorted by the number in the id: 1, 2, 10. Sorted as text, A10 would come before A2 and B1
    // would be last.
    EXPECT_EQ(Ids(catalogue.List), (std::vector<std::string>{"B1", "A2", "A10"}));
    EXPECT_EQ(catalogue.List[1]->ItemName, "two") << "the load, not the earlier change, decides the record";
    EXPECT_EQ(initialized, 1);

    // Holding the old record keeps its memory in use, so the new record cannot get the same
    // address and the comparison of pointers below is meaningful.
    const auto before = catalogue.List[1];
    Push("A2", "late");
    catalogue.listener->OnChildRemoved.Invoke(DataSnapshot::FromJson("B1", Item("B1", "one")));
    // With B1 gone, A2 moves from position 1 to position 0, which is why the checks below use
    // index 0.
    EXPECT_EQ(Ids(catalogue.List), (std::vector<std::string>{"A2", "A10"}));
    EXPECT_NE(catalogue.List[0], before) << "a pushed change is a new record";
    EXPECT_EQ(catalogue.List[0]->ItemName, "late");
    // Three records were loaded, yet the three entries here all come from pushed events: the first
    // load reports no change.
    EXPECT_EQ(changes, (std::vector<std::pair<std::string, ChangeStatusEnum>>{
                           {"A2/early", ChangeStatusEnum::Changed}, {"A2/late", ChangeStatusEnum::Changed}, {"B1/one", ChangeStatusEnum::Removed}}));
}

// One way for the first load to fail. The function completes the pending read, and the reason is
// the text expected between the brackets of the dialog.
struct FailedLoadCase {
    const char* name;
    bool hasRoot;
    // A plain function pointer is enough because the lambdas of the cases capture nothing.
    void (*end)(engine::TaskCompletionSource<DataSnapshot>&);
    const char* reason;
};

// GoogleTest finds this function by overload and prints the name of a case instead of its raw
// bytes.
void PrintTo(const FailedLoadCase& c, std::ostream* out) { *out << c.name; }

class FailedFirstLoad : public FedCollectionTest, public ::testing::WithParamInterface<FailedLoadCase> {};

TEST_P(FailedFirstLoad, TellsTheCustomerWhyAndLetsTheLoadingPassGoOnOnce) {
    // The root has to be gone before Initialize, which is when the collection binds to its node.
    if (!GetParam().hasRoot) services.root.reset();
    catalogue.Initialize();
    // Does nothing in the case without a root; there the failure comes from the collection and not
    // from the read.
    GetParam().end(catalogue.read);
    run.Frames(2);
    EXPECT_EQ(initialized, 1);
    EXPECT_FALSE(catalogue.IsLoaded);
    EXPECT_TRUE(catalogue.List.empty());
    // The sentence starts with the display name, "the catalogue", with its first letter raised.
    EXPECT_EQ(dialogs, (std::vector<std::string>{std::string("Loading Failed: The catalogue could not be loaded (") + GetParam().reason +
                                                 "). Please check your connection and open the app again."}));
    // A later failed load tells nobody again.
    catalogue.LoadDatabase(nullptr);
    // Frames are run again so that a second dialog or a second initialized event would have had
    // time to appear.
    run.Frames(2);
    EXPECT_EQ(initialized, 1);
    EXPECT_EQ(dialogs.size(), 1u);
}

// The reason for a refused read is the title of its error code, "Operation Not Allowed", and not
// the backend's own text "Permission denied". The last argument names the tests, so the case names
// must keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Collection, FailedFirstLoad,
    ::testing::Values(
        FailedLoadCase{"NoRootYet", false, [](auto&) {}, "ShopItemDatabase is not bound to its node"},
        FailedLoadCase{"Cancelled", true, [](auto& read) { read.SetCanceled(); }, "Cancelled"},
        FailedLoadCase{"Refused", true,
                       [](auto& read) { read.SetFailure(firebase::MakeFailure(firebase::ErrorCode::OperationNotAllowed, "Permission denied")); },
                       "Operation Not Allowed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FedCollectionTest, AnIdWithoutSortKeyIsReportedWithItsCollectionAndLeavesTheList) {
    catalogue.Initialize();
    // "X.Y" names no single child, so the collection does not try to delete it.
    catalogue.read.SetResult(DataSnapshot::FromJson("ShopItemData", {{"A1", Item("A1", "one")}, {"X.Y", Item("X.Y", "no number")}}));
    run.Frames(2);
    // A1 stays: one bad id removes its own record only.
    EXPECT_EQ(Ids(catalogue.List), (std::vector<std::string>{"A1"}));
    ASSERT_EQ(services.errorEvents.size(), 1u);
    EXPECT_EQ(services.errorEvents[0].first, "ShopItemDatabase");
    // "X.Y" holds no digits, so the text left over as its number is empty, and the message quotes
    // it as "".
    EXPECT_EQ(services.errorEvents[0].second, "The id \"X.Y\" carries no sort key: \"\" is not a number");
    EXPECT_EQ(dialogs.size(), 1u);
    // A bad id does not hold back the initialized event, so whoever waits for the load can go on.
    EXPECT_EQ(initialized, 1);
}

/*
 * Follows the life of a Singleton service through an engine scene: made on first access, adopted
 * when an object already carries it, kept unique, and after its destruction not made again before
 * the next scene starts. The fixture holds the scene and a log sink in memory, and the log lines
 * tell the tests which path the accessor took. TakeNew drains the log, so lines can be counted
 * from a known point. Two small managers exercise the template alone, while two tests use the real
 * GuiManager, one of them together with MainManager.
 */
#include <gtest/gtest.h>

#include "app/Bases/Singleton.h"
#include "app/Managers/GuiManager.h"
#include "app/Managers/LoadingManager.h"
#include "app/Managers/MainManager.h"
#include "engine/core/Scene.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

class SampleManager : public Singleton<SampleManager> {
public:
    static constexpr std::string_view FullTypeName = "Dunmarel.Samples.SampleManager";
};

// A service whose creation hook reaches its own accessor.
class SelfReachingManager : public Singleton<SelfReachingManager> {
public:
    static constexpr std::string_view FullTypeName = "Dunmarel.Samples.SelfReachingManager";
    SelfReachingManager* SeenInHook = nullptr;
    void Awake() override {
        Singleton::Awake();
        // Runs while the outer Instance() call has not yet returned, so the accessor must already
        // know this object; otherwise it would make another one, whose hook would ask again.
        SeenInHook = Instance();
    }
};

struct SingletonTest : ::testing::Test {
    engine::Scene scene;
    std::shared_ptr<engine::MemoryLogSink> log = std::make_shared<engine::MemoryLogSink>();
    // Added after the scene member is built and removed before it is destroyed, so the lines of
    // neither step reach the tests.
    void SetUp() override { engine::Debug::AddSink(log); }
    void TearDown() override { engine::Debug::RemoveSink(log); }
};

} // namespace

TEST_F(SingletonTest, FirstAccessCreatesAKeptObjectAndLaterAccessesWriteNothing) {
    auto* first = SampleManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetObject()->Name(), "(singleton) Dunmarel.Samples.SampleManager");
    auto lines = log->TakeNew();
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 tests for a prefix; the rest of the line is left open.
    EXPECT_EQ(lines[0].Text.rfind("[Singleton] An instance of Dunmarel.Samples.SampleManager is needed in the scene, so '(singleton) "
                                  "Dunmarel.Samples.SampleManager'",
                                  0),
              0u);
    EXPECT_EQ(SampleManager::Instance(), first);
    EXPECT_TRUE(log->TakeNew().empty());
    EXPECT_TRUE(SampleManager::InstanceReady());
}

TEST_F(SingletonTest, AnObjectAlreadyPlacedIsUsedAndADuplicateDestroysItself) {
    auto* placed = scene.Root().CreateChild("Samples")->AddComponent<SampleManager>();
    EXPECT_EQ(SampleManager::Instance(), placed);
    EXPECT_TRUE(log->Contains("[Singleton] Using instance already created: Samples"));

    // The duplicate destroys its object inside AddComponent, so the returned pointer isn't used
    // again.
    auto* duplicate = scene.Root().CreateChild("Second")->AddComponent<SampleManager>();
    (void)duplicate;
    EXPECT_TRUE(log->Contains("Instance already created, destroy this game object"));
    EXPECT_EQ(scene.Find("Second"), nullptr);
    EXPECT_EQ(SampleManager::Instance(), placed) << "the duplicate's destruction leaves the registered instance";
}

TEST_F(SingletonTest, TwoPlacedObjectsReportTheFaultAndTheFirstIsUsed) {
    // During construction both objects can stand side by side when the accessor looks. Outside it,
    // as in the test above, the second would have destroyed itself and the fault could not arise.
    scene.BeginConstruction();
    auto* a = scene.Root().CreateChild("A")->AddComponent<SampleManager>();
    scene.Root().CreateChild("B")->AddComponent<SampleManager>();
    EXPECT_EQ(SampleManager::Instance(), a);
    scene.EndConstruction();
    EXPECT_TRUE(log->Contains("[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopening the scene might fix it."));
}

TEST_F(SingletonTest, AfterTheInstanceIsDestroyedTheAccessorReturnsNothingUntilTheRunEnds) {
    auto* instance = SampleManager::Instance();
    engine::Destroy(instance->GetObject());
    EXPECT_EQ(SampleManager::Instance(), nullptr);
    EXPECT_TRUE(log->Contains("[Singleton] Instance 'Dunmarel.Samples.SampleManager' already destroyed on application quit. Won't create again - returning null."));
}

// No fixture, because its scene would stay alive across both runs. The inner block ends the first
// scene, and with it the refusal to create again, before the second is built.
TEST(SingletonRun, EachRunStartsWithoutInstances) {
    {
        engine::Scene ended;
        auto* instance = SampleManager::Instance();
        ASSERT_NE(instance, nullptr);
        engine::Destroy(instance->GetObject());
        ASSERT_EQ(SampleManager::Instance(), nullptr) << "destroyed for the rest of this run";
    }
    engine::Scene next;
    // Asked before Instance(), which would create the object; InstanceReady just looks.
    EXPECT_FALSE(SampleManager::InstanceReady());
    auto* fresh = SampleManager::Instance();
    ASSERT_NE(fresh, nullptr) << "the next run creates the instance again";
    EXPECT_TRUE(fresh->GetObject()->IsDescendantOf(&next.Root()));
}

TEST_F(SingletonTest, DebugLogPrefixesTheShortClassNameAndInitializeReportsReady) {
    auto* gui = GuiManager::Instance();
    // Drops the lines from creating the GuiManager, so that one line remains to be counted.
    log->TakeNew();
    gui->DebugLog("hello");
    auto lines = log->TakeNew();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Text, "[GuiManager] hello");
    EXPECT_FALSE(gui->IsInitialized());
    gui->Initialize();
    EXPECT_TRUE(gui->IsInitialized());
}

TEST_F(SingletonTest, AnInactiveMainManagerStartsNothing) {
    scene.Root().CreateChild("Panel Parent");
    scene.BeginConstruction();
    auto* gui = scene.Root().CreateChild("Gui")->AddComponent<GuiManager>();
    // Without a template the empty panel list below would prove nothing: there has to be a panel
    // that a started manager could create.
    gui->PanelTemplates.push_back({"Probe", [](engine::Object& parent) { return parent.CreateChild("Probe"); }});
    // Set before EndConstruction, so the manager is already inactive when construction completes.
    scene.Root().CreateChild("Main")->AddComponent<MainManager>()->Active = false;
    scene.EndConstruction();
    EXPECT_TRUE(gui->PanelList.empty()) << "no panel is created";
    EXPECT_FALSE(LoadingManager::IsLoading()) << "nothing is queued";
    EXPECT_EQ(scene.Find("Panel Parent")->ChildCount(), 0u);
}

TEST_F(SingletonTest, ACreationHookThatReachesTheAccessorGetsTheInstanceBeingCreated) {
    auto* created = SelfReachingManager::Instance();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->SeenInHook, created);
    EXPECT_EQ(SelfReachingManager::Instance(), created);
    EXPECT_EQ(scene.FindObjectsOfType<SelfReachingManager>().size(), 1u) << "no second object was made";
    EXPECT_FALSE(log->Contains("Instance already created, destroy this game object"));
}

/*
 * Tests how LoadingManager runs a pass: queued jobs start one after another, each waiting for the
 * one before to report, while the loading panel's bar shows the progress. The fixture sets up the
 * managers and panels and records each change of the bar, and Job records when it was started. A
 * test queues its jobs, calls StartLoading and then moves time on with run.Seconds or run.Frames,
 * since the pass advances with the frames. Jobs that hold back their report let a test stop in the
 * middle of a pass and act there.
 */
#include <gtest/gtest.h>

#include "AppTestRun.h"
#include "app/Managers/AdsManager.h"
#include "app/Managers/LoadingManager.h"
#include "app/Panels/LoadingPanel.h"
#include "engine/widgets/Slider.h"

using testing_app::AppTestRun;

namespace {

// A queued job that records its start and reports done when told.
class Job : public ILoadable {
public:
    // Keeps a reference to order, so the list must outlive the job. Several jobs share one list,
    // which shows their starting order.
    Job(std::string name, std::vector<std::string>& order) : _name(std::move(name)), _order(order) {}
    engine::ListenerList<>& OnInitialized() override { return _on; }
    std::string LoadableName() const override { return _name; }
    // The hook runs before the report, so it sees the manager as it is while this job is still the
    // current one.
    void Initialize() override {
        _order.push_back(_name);
        if (onStart) onStart();
        if (reportAtOnce) _on.Invoke();
    }
    // Finishes a job whose reportAtOnce is false, at the moment the test chooses.
    void Report() { _on.Invoke(); }
    std::function<void()> onStart;
    bool reportAtOnce = true;

private:
    std::string _name;
    std::vector<std::string>& _order;
    engine::ListenerList<> _on;
};

struct LoadingTest : ::testing::Test {
    AppTestRun run;
    std::vector<std::string> order;
    // The values the slider has announced, oldest first; back() is the latest one.
    std::vector<float> bar;
    // The listener comes last because the panel and its slider have to exist first. Changes made
    // during the set-up are therefore not recorded.
    void SetUp() override {
        run.Scene().Root().CreateChild("LoadingManager")->AddComponent<LoadingManager>();
        run.Scene().Root().CreateChild("AdsManager")->AddComponent<AdsManager>();
        run.AddFrameworkPanels();
        run.InitializeGui();
        auto* panel = run.Gui().GetPanel<LoadingPanel>();
        panel->LoadingBarSlider->OnValueChanged.AddListener([this](float v) { bar.push_back(v); });
    }
};

} // namespace

TEST_F(LoadingTest, JobsAppendedDuringAPassJoinItAndProgressIsCountedAfresh) {
    Job a("A", order), b("B", order), c("C", order);
    std::vector<float> seenAtStart;
    // A adds C while the pass is running, which raises the job count from two to three.
    a.onStart = [&] { LoadingManager::AddLoading(&c); };
    b.onStart = [&] { seenAtStart.push_back(LoadingPanel::Value()); };
    c.onStart = [&] { seenAtStart.push_back(LoadingPanel::Value()); };
    b.reportAtOnce = false;
    LoadingManager::AddLoading(&a);
    LoadingManager::AddLoading(&b);
    int completed = 0;
    // Starts at a value the bar cannot have, so a completion that never ran would show.
    float atCompletion = -1;
    LoadingManager::StartLoading([&] {
        ++completed;
        atCompletion = LoadingPanel::Value();
    });
    run.Seconds(1.0);
    // C is already queued but must not start before B has reported.
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(LoadingManager::IsLoading());
    b.Report();
    run.Seconds(2.0);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
    // n is counted afresh: 0 after A, 1/3 after B (C had joined by then), 1 at the end.
    ASSERT_EQ(seenAtStart.size(), 2u);
    EXPECT_FLOAT_EQ(seenAtStart[0], 0.0f);
    EXPECT_FLOAT_EQ(seenAtStart[1], 1.0f / 3);
    ASSERT_FALSE(bar.empty());
    // With three jobs, B finishing gives 1/3, C finishing gives 2/3, and the end of the pass sets
    // 1.
    EXPECT_EQ(std::vector<float>(bar.end() - 3, bar.end()), (std::vector<float>{1.0f / 3, 2.0f / 3, 1.0f}));
    EXPECT_EQ(completed, 1);
    // The bar must already be full when the completion action runs.
    EXPECT_FLOAT_EQ(atCompletion, 1.0f);
    EXPECT_FALSE(LoadingManager::IsLoading());
    EXPECT_FALSE(run.Gui().GetPanel<LoadingPanel>()->IsVisible());
}

TEST_F(LoadingTest, AnEmptyPassFillsTheBarHidesThePanelAndCompletes) {
    bool loadingDuringCompletion = false, completed = false;
    LoadingManager::StartLoading([&] {
        completed = true;
        loadingDuringCompletion = true;
    });
    run.Seconds(2.0);
    EXPECT_TRUE(completed);
    ASSERT_FALSE(bar.empty());
    EXPECT_FLOAT_EQ(bar.back(), 1.0f);
    EXPECT_FALSE(run.Gui().GetPanel<LoadingPanel>()->IsVisible());
}

TEST_F(LoadingTest, IsLoadingStaysTrueUntilTheCompletionActionsHaveRun) {
    Job a("A", order);
    LoadingManager::AddLoading(&a);
    LoadingManager::AddLoading("named", [] {});  // done as soon as it starts
    LoadingManager::AddLoading(LoadingManager::Instance()); // queues nothing
    // Job A and the named action make two; adding the manager to its own queue leaves the count
    // alone.
    EXPECT_EQ(LoadingManager::Queue().size(), 2u);
    bool wasLoading = false;
    // Reads the flag from inside the completion action, the last moment at which it must still be
    // true.
    LoadingManager::StartLoading([&] { wasLoading = LoadingManager::IsLoading(); });
    run.Seconds(2.0);
    EXPECT_TRUE(wasLoading);
    EXPECT_FALSE(LoadingManager::IsLoading());
}

TEST_F(LoadingTest, StartingDuringAPassJoinsItAndWarnsOnce) {
    Job a("A", order);
    // Holding A open keeps the first pass running while the two further starts are made.
    a.reportAtOnce = false;
    LoadingManager::AddLoading(&a);
    int first = 0, second = 0;
    LoadingManager::StartLoading([&] { ++first; });
    run.Seconds(0.1); // during the loading screen's fade
    LoadingManager::StartLoading([&] { ++second; });
    run.Seconds(1.0);
    // A start without an action is allowed; it adds a warning but nothing to run.
    LoadingManager::StartLoading(nullptr);
    a.Report();
    run.Seconds(2.0);
    EXPECT_EQ(order.size(), 1u) << "no second routine ran the queue";
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    // One warning for each of the two extra calls; the first start gives none.
    EXPECT_EQ(run.Log().Count("Loading progress still running"), 2u);
}

TEST_F(LoadingTest, AJobAppendedDuringTheFinalFadeRunsInAPassOfItsOwn) {
    Job a("A", order);
    a.reportAtOnce = false;
    LoadingManager::AddLoading(&a);
    int completed = 0;
    LoadingManager::StartLoading([&] { ++completed; });
    run.Seconds(1.0);
    a.Report();
    // The routine has filled the bar; the loading screen is fading out.
    for (int i = 0; i < 10 && (bar.empty() || bar.back() != 1.0f); ++i) run.Frames(1);
    ASSERT_FALSE(bar.empty());
    ASSERT_EQ(bar.back(), 1.0f);
    // Confirms that the fade is still going on; otherwise the late job would be added after the
    // pass and test something else.
    ASSERT_TRUE(run.Gui().GetPanel<LoadingPanel>()->IsVisible());
    bool lateRan = false;
    LoadingManager::AddLoading("late", [&] { lateRan = true; });
    // Long enough for the fade to end and for a second pass with its own fades.
    run.Seconds(4.0);
    EXPECT_TRUE(lateRan);
    // The late job's pass must not run the first pass's completion action again.
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(LoadingManager::IsLoading());
    EXPECT_FALSE(run.Gui().GetPanel<LoadingPanel>()->IsVisible());
}

TEST_F(LoadingTest, TheBannerIsAskedForAndAMissingAdIsReported) {
    LoadingManager::StartLoading(nullptr);
    // No frame runs in between, so the message must be in the log by the time StartLoading
    // returns.
    EXPECT_TRUE(run.Log().Contains("There is no ads with name Loading Ads"));
}

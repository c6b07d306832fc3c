/*
 * Steps a TabPanel through three pages built in a bare scene and checks which page is active and
 * how the markers, hands and labels are coloured. The fixture gives the panel its colours and tabs
 * first; every test then begins with a Reset, which puts it on step 0, and moves on with Next and
 * Previous. Results are read from the scene objects, not only from the panel's index. One test
 * makes the same calls on a panel without tabs.
 */
#include <gtest/gtest.h>

#include "app/Items/TabPanel.h"
#include "engine/core/Scene.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace {

struct TabsTest : ::testing::Test {
    engine::Scene scene;
    TabPanel tabs;
    // The same components as in TabList, kept as plain pointers for the checks; the scene is
    // declared first and so outlives them.
    std::vector<TabBase*> tab;
    const engine::Color kDefault{1, 1, 1, 1};
    const engine::Color kDone{0, 0.5f, 0, 1};

    void SetUp() override {
        tabs.DefaultColor = kDefault;
        tabs.DoneColor = kDone;
        for (int i = 0; i < 3; ++i) {
            auto* page = scene.Root().CreateChild("Tab" + std::to_string(i));
            auto* t = page->AddComponent<TabBase>();
            t->TabImage = scene.Root().CreateChild("Marker" + std::to_string(i))->AddComponent<engine::Image>();
            // The last tab goes without a hand, so every walk to step 2 also covers a missing one.
            if (i != 2) t->TabHand = scene.Root().CreateChild("Hand" + std::to_string(i))->AddComponent<engine::Image>();
            tabs.TabList.emplace_back(t);
            tab.push_back(t);
        }
    }
    bool Visible(int i) { return tab[i]->GetObject()->ActiveSelf(); }
    engine::Color Marker(int i) { return tab[i]->TabImage->GetColor(); }
};

} // namespace

TEST_F(TabsTest, NextMarksStepsDoneAndShowsOnlyTheCurrentPage) {
    tabs.Reset();
    tabs.Next();
    // The first Next marks step 0 done and the second marks step 1, while step 2 is current and
    // keeps the default colour.
    tabs.Next();
    EXPECT_EQ(tabs.Index(), 2);
    EXPECT_FALSE(Visible(0));
    EXPECT_FALSE(Visible(1));
    EXPECT_TRUE(Visible(2));
    EXPECT_EQ(Marker(0), kDone);
    EXPECT_EQ(Marker(1), kDone);
    EXPECT_EQ(Marker(2), kDefault) << "a tab without a hand is coloured through its marker only";
    EXPECT_EQ(tab[0]->TabHand->GetColor(), kDone);
}

TEST_F(TabsTest, PreviousGoesBackWithTheDefaultColour) {
    tabs.Reset();
    tabs.Next();
    // Marker 0 was coloured done by the Next before; going back has to undo that, as step 0 is
    // current again.
    tabs.Previous();
    EXPECT_EQ(tabs.Index(), 0);
    EXPECT_TRUE(Visible(0));
    EXPECT_EQ(Marker(0), kDefault);
    EXPECT_FALSE(Visible(1));
    EXPECT_EQ(Marker(1), kDefault);
}

TEST_F(TabsTest, StepsPastEitherEndChangeNothing) {
    tabs.Reset();
    tabs.Previous();
    EXPECT_EQ(tabs.Index(), 0);
    EXPECT_TRUE(Visible(0));
    tabs.Next();
    tabs.Next();
    tabs.Next();
    EXPECT_EQ(tabs.Index(), 2);
    EXPECT_TRUE(Visible(2));
    EXPECT_EQ(Marker(2), kDefault) << "the last step is not done by a step past it";
}

TEST(TabsWithoutSteps, EveryStepOfAnEmptyListChangesNothing) {
    TabPanel tabs;
    tabs.Reset();
    tabs.Next();
    tabs.Previous();
    // The index is 0 here too, so 0 alone does not mean that a tab exists.
    EXPECT_EQ(tabs.Index(), 0);
}

TEST_F(TabsTest, OnlyTheCurrentStepsMarkerIsRingedAndLabelsReadOnTheirMarkers) {
    std::vector<engine::Text*> labels;
    for (int i = 0; i < 3; ++i) {
        tab[i]->TabCurrent = scene.Root().CreateChild("Current" + std::to_string(i));
        // Switched off first, so a ring found after the Reset was put there by the panel.
        tab[i]->TabCurrent->SetActive(false);
        labels.push_back(scene.Root().CreateChild("Label" + std::to_string(i))->AddComponent<engine::Text>());
        tab[i]->TabLabel = labels.back();
    }
    // Lists all ringed steps, so that no ring and two rings both fail the comparison.
    auto ringed = [&] {
        std::vector<int> on;
        for (int i = 0; i < 3; ++i)
            if (tab[i]->TabCurrent->ActiveSelf()) on.push_back(i);
        return on;
    };
    // One continuous walk, not separate cases: each move starts where the one before it ended, so
    // the order of the rows matters.
    const struct {
        const char* step;
        void (TabPanel::*move)();
        int current;
    } steps[] = {
        {"reset", &TabPanel::Reset, 0}, {"next", &TabPanel::Next, 1},     {"next", &TabPanel::Next, 2},
        {"past the end", &TabPanel::Next, 2}, {"back", &TabPanel::Previous, 1}, {"reset", &TabPanel::Reset, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        (tabs.*step.move)();
        EXPECT_EQ(ringed(), std::vector<int>{step.current});
        for (int i = 0; i < 3; ++i) {
            // The done colour here is dark, the default light.
            const bool dark = Marker(i) == kDone;
            EXPECT_EQ(labels[i]->GetColor(), dark ? tab[i]->LabelOnDark : tab[i]->LabelOnLight) << i;
        }
    }
}

/*
 * Steps a TabPanel forwards and backwards and checks its index, the visible page and the colours
 * of the markers. A step forward leaves the old page in the done colour, and a step back returns
 * to the default colour. The fixture fills the panel with three pages from a scene, and its tests
 * call Reset before the first step.
 */
#include <gtest/gtest.h>

#include "app/Items/TabPanel.h"
#include "engine/core/Scene.h"
#include "engine/widgets/Image.h"

namespace {

struct TabsTest : ::testing::Test {
    engine::Scene scene;
    TabPanel tabs;
    // Holds the same tabs in the same order as the panel's list, so index i means the same page in
    // both.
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
            // The last tab gets no hand, so stepping onto it covers a tab whose hand is unset.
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
    tabs.Previous();
    EXPECT_EQ(tabs.Index(), 0);
    EXPECT_TRUE(Visible(0));
    // Page 0 was painted done by Next, so Previous has to repaint it.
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
    // The third step starts at index 2, the last of three pages, and must change neither index nor
    // colour.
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
    // Index 0 is also the answer for an empty list, so it does not prove that a tab exists.
    EXPECT_EQ(tabs.Index(), 0);
}

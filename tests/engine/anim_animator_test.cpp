/*
 * Plays short clips on a menu panel and checks where it stands, how opaque it is and which clips
 * report their end. The fixture maps two triggers to two slide clips and collects the names sent
 * by OnClipEnd; the tests set a trigger, advance scene time in fixed steps and read the panel's
 * left edge.
 */
#include "widgets_fixture.h"

#include "engine/anim/Animator.h"
#include "engine/widgets/CanvasGroup.h"

using namespace widgets_test;

namespace {

// A side menu 300 wide that slides in from the left edge.
class SideMenu : public UiTest {
protected:
    // The panel is tied to the left edge at full height, and its offsets of -300 and 0 put it just
    // outside. The clips give an end pose but no start pose, so each slide begins wherever the
    // panel is at that moment.
    SideMenu() {
        menu = scene.Root().CreateChild("MoreDetailPanel");
        menu->Rect().SetAnchorMin({0, 0});
        menu->Rect().SetAnchorMax({0, 1});
        menu->Rect().SetOffsetMin({-300, 0});
        menu->Rect().SetOffsetMax({0, 0});
        animator = menu->AddComponent<Animator>();
        animator->AddClip({"SlideIn", 0.25, std::nullopt, RectPose{{0, 0}, {300, 0}}, std::nullopt, std::nullopt, Easing::Linear});
        animator->AddClip({"SlideOut", 0.25, std::nullopt, RectPose{{-300, 0}, {0, 0}}, std::nullopt, std::nullopt, Easing::Linear});
        animator->MapTrigger("Slide In", "SlideIn");
        animator->MapTrigger("Slide Out", "SlideOut");
        animator->OnClipEnd.AddListener([this](std::string clip) { ended.push_back(clip); });
        Frames();
    }
    // Ticks in steps of 0.05 s. The small margin keeps rounding in the summed time from adding a
    // tick: 0.1 gives two ticks, 0.15 gives three.
    void Run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.05) scene.Tick(0.05);
    }
    float Left() const { return menu->WorldRect().x; }
    Object* menu;
    Animator* animator;
    std::vector<std::string> ended;
};

} // namespace

TEST_F(SideMenu, SlideMovesOverItsDurationAndReportsItsEndOnce) {
    animator->SetTrigger("Slide In");
    EXPECT_TRUE(animator->IsPlaying());
    Run(0.1);
    // 0.1 of 0.25 s is 40 %, so the edge has moved 120 of its 300 units, to -180.
    EXPECT_NEAR(Left(), -300 + 300 * 0.4f, 0.5f);
    EXPECT_TRUE(ended.empty());
    Run(0.15);
    EXPECT_FLOAT_EQ(Left(), 0);
    EXPECT_FALSE(animator->IsPlaying());
    EXPECT_EQ(ended, (std::vector<std::string>{"SlideIn"}));
    Run(1);
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(SideMenu, ANewClipTakesOverFromWhereTheObjectIs) {
    animator->SetTrigger("Slide In");
    Run(0.1); // 40 % in
    animator->SetTrigger("Slide Out");
    Frames();
    // Sliding out starts from about -180. Had it started from the open pose, the edge would be
    // near 0.
    EXPECT_LT(Left(), -300 + 300 * 0.4f + 0.5f) << "no jump back to the open pose";
    Run(0.3);
    EXPECT_FLOAT_EQ(Left(), -300);
    EXPECT_EQ(ended, (std::vector<std::string>{"SlideOut"})) << "the interrupted clip never ends";

    // Paused time pauses the clip.
    animator->SetTrigger("Slide In");
    // The ticks still run, but at scale 0 they add no time to the clip, so it is still playing
    // after 1 s and finishes once the scale is back.
    scene.SetTimeScale(0);
    Run(1);
    EXPECT_TRUE(animator->IsPlaying());
    scene.SetTimeScale(1);
    Run(0.3);
    EXPECT_EQ(ended.back(), "SlideIn");
}

TEST_F(SideMenu, FadesTheCanvasGroupAndWarnsAboutUnknownTriggers) {
    animator->AddClip({"Fade", 0.2, std::nullopt, std::nullopt, 1.0f, 0.0f, Easing::Linear});
    // No trigger was mapped for this clip, so it is found by its own name.
    animator->SetTrigger("Fade");
    Run(0.1);
    // The fixture never adds a CanvasGroup, so the one found here came with the animator.
    auto* group = menu->GetComponent<CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_NEAR(group->Alpha(), 0.5f, 1e-4);
    Run(0.1);
    EXPECT_FLOAT_EQ(group->Alpha(), 0);
    EXPECT_FLOAT_EQ(Left(), -300) << "a fade leaves the rect alone";

    animator->SetTrigger("Wobble");
    EXPECT_TRUE(LogHas(*log, "no clip for the trigger Wobble"));
    EXPECT_FALSE(animator->IsPlaying());
    animator->JumpToEnd("SlideIn");
    Frames();
    EXPECT_FLOAT_EQ(Left(), 0);
    // JumpToEnd puts the panel in its end pose without reporting an end, so the fade is still the
    // single entry.
    EXPECT_EQ(ended, (std::vector<std::string>{"Fade"}));
}

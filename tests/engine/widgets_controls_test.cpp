/*
 * Exercises the drop-down, toggle and slider through both their setters and simulated pointer
 * input. Listeners collect the reported values, so the tests can tell a real change from a
 * repeated, clamped or silent one. Positions are taken from world rects, which is why a frame has
 * to run between building a control and clicking it.
 */
#include "widgets_fixture.h"

#include "engine/assets/Texture.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Toggle.h"
#include "engine/widgets/WidgetText.h"

using namespace widgets_test;

namespace {

class Controls : public UiTest {
protected:
    // Adds a drop-down 40 pixels high at y = 100 and records each reported value in the fixture.
    // The closing frame gives it a world rect, without which CenterOf would have no laid-out place
    // to aim at.
    Dropdown* MakeDropdown(std::vector<DropdownOption> options) {
        auto* d = ui::Dropdown(scene.Root(), "ProvinceDropdown", std::move(options));
        ui::Place(*d->GetObject()).Top(40, 100);
        d->OnValueChanged.AddListener([this](int v) { values.push_back(v); });
        Frames();
        return d;
    }
    std::vector<int> values;
};

} // namespace

TEST_F(Controls, DropdownReportsOnlyRealChanges) {
    auto* d = MakeDropdown({{"-", nullptr}, {"Bali", nullptr}, {"Jawa Barat", nullptr}});
    // The value starts at 0, so this reports nothing. The second 2 and the clamped 10 repeat the
    // current index, while -3 clamps to 0 and is a change, leaving {2, 0}.
    d->SetValue(0);
    d->SetValue(2);
    d->SetValue(2);
    d->SetValue(10); // clamped to the last option, which it already is
    d->SetValue(-3);
    EXPECT_EQ(values, (std::vector<int>{2, 0}));
    EXPECT_EQ(WidgetText(*d->GetObject()), "-");
    d->SetValueWithoutNotify(1);
    EXPECT_EQ(d->CaptionText()->GetText(), "Bali");

    d->ClearOptions();
    EXPECT_EQ(d->Value(), 0);
    EXPECT_EQ(d->CaptionText()->GetText(), "");
    // Without options there is nothing to select, so the value stays 0. Setting 0 after the first
    // option is added is therefore still no change.
    d->SetValue(3);
    d->AddOptions(std::vector<std::string>{"-"});
    d->SetValue(0);
    EXPECT_EQ(values, (std::vector<int>{2, 0})) << "clearing resets without a notice; no options, no changes";
    // New options are appended after "-", so index 2 is "Banten".
    d->AddOptions(std::vector<std::string>{"Aceh", "Banten"});
    d->SetValue(2);
    EXPECT_EQ(values.back(), 2);
    EXPECT_EQ(d->CaptionText()->GetText(), "Banten");
}

TEST_F(Controls, DropdownListOpensChoosesAndCloses) {
    auto logo = SolidTexture(30, 10, 0xFF0000FF, "jne");
    auto* d = MakeDropdown({{"pos", nullptr}, {"jne", logo}, {"tiki", nullptr}});
    ClickAt(CenterOf(d->GetObject()));
    ASSERT_TRUE(d->IsExpanded());
    Object* item = scene.Find("Dropdown List/Content/Item 1: jne");
    ASSERT_NE(item, nullptr);
    EXPECT_GE(item->WorldRect().y, d->GetObject()->WorldRect().y + 40 - 0.5f) << "the list opens below";
    ClickAt(CenterOf(item));
    Frames();
    EXPECT_FALSE(d->IsExpanded());
    EXPECT_EQ(scene.Find("Dropdown List"), nullptr);
    EXPECT_EQ(values, (std::vector<int>{1}));
    EXPECT_EQ(d->CaptionImage()->GetSprite(), logo);
    EXPECT_TRUE(d->CaptionImage()->IsEnabled());

    // The blocker closes it without a choice; so does the back key, which the panels never see.
    ClickAt(CenterOf(d->GetObject()));
    ASSERT_TRUE(d->IsExpanded());
    // This point is far below the drop-down and its list, so the click lands on the blocker.
    ClickAt({200, 780});
    EXPECT_FALSE(d->IsExpanded());
    ClickAt(CenterOf(d->GetObject()));
    events.PressKey(Key::Escape);
    Frames();
    EXPECT_FALSE(d->IsExpanded());
    // The open list uses up the key press, so whoever asks for the back key afterwards sees
    // nothing.
    EXPECT_FALSE(events.BackKeyDown());
    EXPECT_EQ(values, (std::vector<int>{1}));

    // A non-interactable drop-down does not open; one hidden while open closes its list.
    d->SetInteractable(false);
    ClickAt(CenterOf(d->GetObject()));
    EXPECT_FALSE(d->IsExpanded());
    d->SetInteractable(true);
    d->Show();
    // Hiding the drop-down has to take down the list and the blocker as well; a blocker left
    // behind would go on catching clicks meant for the rest of the screen.
    d->GetObject()->SetActive(false);
    Frames();
    EXPECT_EQ(scene.Find("Dropdown List"), nullptr);
    EXPECT_EQ(scene.Find("Blocker"), nullptr);
}

TEST_F(Controls, TogglesFlipAndGroupsKeepOneOn) {
    Object* groupObject = ui::Panel(scene.Root(), "Payment");
    auto* group = groupObject->AddComponent<ToggleGroup>();
    auto* a = ui::Toggle(*groupObject, "Transfer", "Transfer", true);
    auto* b = ui::Toggle(*groupObject, "Cash", "Cash");
    ui::Place(*a->GetObject()).Top(30, 0);
    ui::Place(*b->GetObject()).Top(30, 40);
    a->SetGroup(group);
    b->SetGroup(group);
    std::vector<std::string> log;
    a->OnValueChanged.AddListener([&](bool on) { log.push_back(std::string("a ") + (on ? "on" : "off")); });
    b->OnValueChanged.AddListener([&](bool on) { log.push_back(std::string("b ") + (on ? "on" : "off")); });
    Frames();
    // Switching b on makes the group switch a off, and a reports before b does. The second click
    // on b changes nothing, so the log still has two entries.
    ClickAt(CenterOf(b->GetObject()));
    EXPECT_TRUE(b->IsOn());
    EXPECT_FALSE(a->IsOn());
    ClickAt(CenterOf(b->GetObject()));
    EXPECT_TRUE(b->IsOn()) << "the group does not allow switching every toggle off";
    EXPECT_EQ(log, (std::vector<std::string>{"a off", "b on"}));
    EXPECT_FALSE(a->Checkmark()->IsEnabled());
    EXPECT_TRUE(b->Checkmark()->IsEnabled());
    EXPECT_EQ(WidgetText(*b->GetObject()), "Cash");
    EXPECT_EQ(b->DescribeValue(), "on Cash");

    // Outside the group a click may switch the toggle off again.
    b->SetGroup(nullptr);
    ClickAt(CenterOf(b->GetObject()));
    EXPECT_FALSE(b->IsOn());
}

TEST_F(Controls, SliderClampsMovesItsFillAndFollowsThePointer) {
    auto* slider = ui::Slider(scene.Root(), "LoadingBarSlider", 0, 1);
    ui::Place(*slider->GetObject()).Fixed({0, 0}, {100, 100}, {200, 20});
    std::vector<float> seen;
    slider->OnValueChanged.AddListener([&](float v) { seen.push_back(v); });
    // The first call reports 0.25, the repeat reports nothing, and 7 is clamped to the maximum and
    // reported as 1.
    slider->SetValue(0.25f);
    slider->SetValue(0.25f);
    slider->SetValue(7);
    Frames();
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 1.0f}));
    EXPECT_FLOAT_EQ(slider->FillRect()->WorldRect().width, 200);
    slider->SetValueWithoutNotify(0.5f);
    Frames();
    EXPECT_FLOAT_EQ(slider->FillRect()->WorldRect().width, 100);

    // The track spans x 100 to 300. Pressing at 150 gives 50 / 200 = 0.25 and moving to 250 gives
    // 0.75; 400 lies past the end and clamps to 1. The press itself already reports, since the
    // silent 0.5 was a different value.
    events.PointerDown({150, 110});
    events.PointerMove({250, 110});
    events.PointerMove({400, 110});
    events.PointerUp({400, 110});
    Frames();
    EXPECT_NEAR(seen[2], 0.25f, 1e-5);
    EXPECT_NEAR(seen[3], 0.75f, 1e-5);
    EXPECT_FLOAT_EQ(slider->Value(), 1);
    slider->SetWholeNumbers(true);
    slider->SetRange(0, 10);
    // With whole numbers on, 3.4 is rounded to 3.
    slider->SetValue(3.4f);
    EXPECT_FLOAT_EQ(slider->Value(), 3);
}

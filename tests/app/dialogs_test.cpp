// The dialog layer: the host's message box and three-button question drawn
// from their templates, read and clicked through the automation driver the
// way a script does, one at a time above a screen they block.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Bases/NativeMessage.h"
#include "app/Layout/LayoutRegistry.h"
#include "app/Panels/DialogLayer.h"
#include "engine/automation/Driver.h"
#include "engine/core/Scene.h"
#include "engine/input/EventSystem.h"
#include "engine/layout/LayoutSystem.h"
#include "engine/log/Debug.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "platform/host/ChoiceDialog.h"

namespace {

// Works the dialogs in a bare scene through text commands. SceneHost lends the driver the scene
// and advances it frame by frame; a command returns an empty text when it succeeds and the reason
// when it does not. Boxes are asked for through ShowNativeMessage and ChoiceDialog::Show, which
// are not handed a scene or a layer, so the fixture has to set up the DialogLayer first. Pressing
// a button or the back key closes the box shown, runs its callback and lets the next one follow.
class SceneHost : public engine::automation::DriverHost {
public:
    explicit SceneHost(engine::Scene& scene) : _scene(scene) {}
    engine::Scene& GetScene() override { return _scene; }
    // A fixed step, so what a command sees does not depend on how fast the machine is.
    void RunFrame() override { _scene.Tick(1.0 / 60); }
    bool TakeShot(const std::string&, std::string& error) override {
        error = "no screen here";
        return false;
    }

private:
    engine::Scene& _scene;
};

class Dialogs : public ::testing::Test {
protected:
    Dialogs() {
        RegisterAllLayouts();
        // The width here is the 390 that the card's right edge is held against further down.
        scene->SetScreenSize(390, 844);
        engine::layout::EnsureLayoutSystem(*scene);
        // A screen beneath: a full-screen button and an input field.
        auto* screen = scene->Root().CreateChild("Screen");
        screen->Rect().StretchToParent();
        screen->AddComponent<engine::Image>();
        // Counts the presses that get through to the screen; it has to stay at 0 while a dialog
        // covers it.
        screen->AddComponent<engine::Button>()->OnClick.AddListener([this] { ++screenClicks; });
        auto* field = screen->CreateChild("Field");
        field->Rect().SetFixed({0, 0}, {10, 10}, {200, 40});
        field->AddComponent<engine::Image>();
        input = field->AddComponent<engine::InputField>();
        auto* layer = scene->Root().CreateChild("Dialog Layer");
        layer->Rect().StretchToParent();
        dialogs = layer->AddComponent<DialogLayer>();
        // A first frame runs before any test body, so the tests begin with the layer already in
        // place.
        scene->Tick(1.0 / 60);
    }
    std::string Run(const std::string& command) { return driver.RunCommand(command); }

    // The order of these members matters: host takes the scene, and driver takes host and out. The
    // scene is held by pointer so that a test can end it and make another.
    std::unique_ptr<engine::Scene> scene = std::make_unique<engine::Scene>();
    SceneHost host{*scene};
    std::ostringstream out;
    engine::automation::Driver driver{host, nullptr, out};
    DialogLayer* dialogs = nullptr;
    engine::InputField* input = nullptr;
    int screenClicks = 0;
};

TEST_F(Dialogs, AMessageShowsItsTextsAndClosesByItsButtonOnce) {
    EXPECT_EQ(Run("expect //MessageDialog hidden"), "") << "both dialogs are in the tree before the first one";
    EXPECT_EQ(Run("expect //ChoiceDialog hidden"), "");
    int closed = 0;
    ShowNativeMessage("Nomor Resi", "Resi number copied\nto the clipboard", "Ok", [&] { ++closed; });
    EXPECT_EQ(Run("expect //MessageDialog visible"), "");
    EXPECT_EQ(Run("expect //MessageDialog/Title text=Nomor Resi"), "");
    // The command carries a backslash and an n where the message has its line break, which keeps
    // the command on one line.
    EXPECT_EQ(Run("expect //MessageDialog/Message text=\"Resi number copied\\nto the clipboard\""), "");
    EXPECT_EQ(Run("expect //MessageDialog/Ok text=Ok"), "");
    EXPECT_EQ(Run("click //Screen"), "is covered by Dialog Layer/MessageDialog");
    EXPECT_EQ(Run("click //MessageDialog/Ok"), "");
    EXPECT_EQ(Run("expect //MessageDialog hidden"), "");
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Run("click //Screen"), "");
    // One press in all, so the click that was refused as covered did not reach the button either.
    EXPECT_EQ(screenClicks, 1);
    EXPECT_EQ(closed, 1) << "closed once only";
}

TEST_F(Dialogs, TheCoverTakesEveryPressAndTheBackKeyAndTheFocusFromTheScreen) {
    // The field is given the focus first, so that there is something for the dialog to take away.
    engine::EventSystem::Of(*scene).SetFocus(input);
    ASSERT_TRUE(input->IsFocused());
    int closed = 0;
    ShowNativeMessage("Error Occurred", "Something failed", "OK", [&] { ++closed; });
    EXPECT_FALSE(input->IsFocused()) << "typing must not go on beneath the dialog";
    // A press anywhere off the card, as a person would make it.
    engine::EventSystem::Of(*scene).Click({20, 820});
    scene->Tick(1.0 / 60);
    EXPECT_EQ(screenClicks, 0);
    EXPECT_EQ(closed, 0) << "a press on the cover does not close the box";
    // Escape stands for the back key here and runs the same callback as the button.
    EXPECT_EQ(Run("key escape"), "");
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Run("expect //MessageDialog hidden"), "");
}

TEST_F(Dialogs, BoxesAskedForTogetherAreShownOneAfterAnotherInOrder) {
    std::vector<std::string> closed;
    ShowNativeMessage("First", "one", "Ok", [&] { closed.push_back("First"); });
    ShowNativeMessage("Second", "two", "Fine", [&] { closed.push_back("Second"); });
    // The box being shown is not counted: First is up, so only Second waits.
    EXPECT_EQ(dialogs->Waiting(), 1u);
    EXPECT_EQ(Run("expect //MessageDialog/Title text=First"), "");
    EXPECT_EQ(Run("click //MessageDialog/Fine"), "names no object: //MessageDialog/Fine")
        << "the button is named after the label of the box shown";
    EXPECT_EQ(Run("click //MessageDialog/Ok"), "");
    EXPECT_EQ(Run("expect //MessageDialog/Title text=Second"), "");
    EXPECT_EQ(Run("click //MessageDialog/Fine"), "");
    EXPECT_EQ(closed, (std::vector<std::string>{"First", "Second"}));
    EXPECT_FALSE(dialogs->IsShowing());
}

TEST_F(Dialogs, TheQuestionAnswersWithTheButtonPressedOrClosedByTheBackKey) {
    std::vector<int> answers;
    auto ask = [&] {
        platform::ChoiceDialog::Show(
            {"Suka Berbelanja di BRV?", "Berikan Kami Rating", {"Rate app", "Later", "No, thanks"}, [&](int a) { answers.push_back(a); }});
    };
    ask();
    EXPECT_EQ(Run("expect //ChoiceDialog/Title text=Suka Berbelanja di BRV?"), "");
    EXPECT_EQ(Run("expect //MessageDialog hidden"), "");
    EXPECT_EQ(Run("click //ChoiceDialog/No, thanks"), "");
    ask();
    EXPECT_EQ(Run("click //ChoiceDialog/Rate app"), "");
    ask();
    EXPECT_EQ(Run("click //ChoiceDialog/Later"), "");
    ask();
    EXPECT_EQ(Run("key escape"), "");
    // Buttons are numbered from zero in the order they were given, so pressing the third, first
    // and second gives 2, 0, 1. The back key answers with kClosed, which belongs to no button.
    EXPECT_EQ(answers, (std::vector<int>{2, 0, 1, platform::ChoiceDialog::kClosed}));
}

TEST_F(Dialogs, ABoxAskedForWhenOneClosesFollowsIt) {
    // The way a success message leads to a question once the customer closes it.
    int answer = 99;
    ShowNativeMessage("Order Berhasil", "Terima Kasih", "Ok", [&] {
        platform::ChoiceDialog::Show({"Rate?", "Please", {"Rate app", "Later", "No, thanks"}, [&](int a) { answer = a; }});
    });
    // The question is asked only inside the message's callback, so nothing of it may show before
    // Ok is pressed.
    EXPECT_EQ(Run("expect //ChoiceDialog hidden"), "");
    EXPECT_EQ(Run("click //MessageDialog/Ok"), "");
    EXPECT_EQ(Run("expect //MessageDialog hidden"), "");
    // A box asked for while another is closing must not be lost or hidden along with it.
    EXPECT_EQ(Run("expect //ChoiceDialog/Title text=Rate?"), "");
    EXPECT_EQ(Run("click //ChoiceDialog/Later"), "");
    EXPECT_EQ(answer, 1);
}

TEST_F(Dialogs, TheCardGrowsWithTheMessageAndStaysOnTheScreen) {
    auto cardHeight = [&](const std::string& message) {
        ShowNativeMessage("Title", message, "Ok");
        engine::EventSystem::Of(*scene).HitTest({0, 0}); // runs the layout pass
        auto* card = scene->Find("Dialog Layer/MessageDialog/Card");
        auto rect = card->WorldRect();
        EXPECT_GE(rect.x, 0);
        EXPECT_LE(rect.x + rect.width, 390);
        EXPECT_GE(rect.y, 0);
        // Closed before the next measurement: a box asked for while this one is open would wait,
        // and the card measured would still be the old one.
        EXPECT_EQ(Run("click //MessageDialog/Ok"), "");
        return rect.height;
    };
    float one = cardHeight("one line");
    float three = cardHeight("one\ntwo\nthree");
    // Each run of 40 letters is unbroken, so the two blanks are the places where the line can
    // wrap.
    float wrapped = cardHeight(std::string(40, 'x') + " " + std::string(40, 'y') + " " + std::string(40, 'z'));
    // The margin of 20 asks for a clear growth, not a difference that rounding could make.
    EXPECT_GT(three, one + 20);
    EXPECT_GT(wrapped, one + 20) << "a long line wraps inside the card";
}

TEST_F(Dialogs, AnOpenCardFollowsTheWindowWhenItIsResized) {
    ShowNativeMessage("Title", std::string(30, 'x') + " " + std::string(30, 'y'), "Ok");
    scene->Tick(1.0 / 60);
    auto* card = scene->Find("Dialog Layer/MessageDialog/Card");
    const float onPhone = card->WorldRect().height;
    struct Case {
        float width, height;
    };
    // The last case is the size the fixture began with, so that the height can be compared with
    // the one taken before resizing.
    for (const Case c : {Case{300, 500}, Case{1280, 800}, Case{390, 844}}) {
        scene->SetScreenSize(c.width, c.height);
        scene->Tick(1.0 / 60);
        auto rect = card->WorldRect();
        EXPECT_GE(rect.x, 0) << c.width;
        EXPECT_LE(rect.x + rect.width, c.width) << c.width;
        // Compares the gap on the left with the gap on the right, which is the width less the
        // card's right edge.
        EXPECT_NEAR(rect.x, c.width - (rect.x + rect.width), 0.5) << "centred at " << c.width;
        EXPECT_EQ(Run("reach Dialog Layer"), "") << c.width;
    }
    EXPECT_FLOAT_EQ(card->WorldRect().height, onPhone) << "back on the phone, as it was";
}

TEST_F(Dialogs, EndingTheRunLeavesTheBoxesToTheLogAgain) {
    // The host and the driver still refer to the scene ended here, so this test runs no command
    // afterwards. The log sink is added only after this, which keeps lines from the ending scene
    // out of the count.
    scene.reset();
    auto log = std::make_shared<engine::MemoryLogSink>();
    engine::Debug::AddSink(log);
    scene = std::make_unique<engine::Scene>();
    // The new scene has no DialogLayer, so the box becomes a single warning in the log.
    ShowNativeMessage("After", "the run", "Ok");
    // Removed before the assertions, since a failed ASSERT_EQ leaves the test at once and would
    // otherwise leave the sink installed.
    engine::Debug::RemoveSink(log);
    ASSERT_EQ(log->Lines().size(), 1u);
    EXPECT_EQ(log->Lines()[0].Level, engine::LogLevel::Warning);
}

} // namespace

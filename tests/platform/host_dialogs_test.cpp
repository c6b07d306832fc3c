// The host's dialogs reach the presenter of the run whole, and without one
// leave a warning in the log and nothing else.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "platform/host/ChoiceDialog.h"
#include "platform/host/MessageDialog.h"

namespace {

using platform::ChoiceDialog;
using platform::MessageDialog;

// The log sink collects what the dialogs write, and the scene in run stands for the run that
// presenters are tied to.
class HostDialogs : public ::testing::Test {
protected:
    // Member initialisers run before this body, so log already exists when it is registered.
    HostDialogs() { engine::Debug::AddSink(log); }
    ~HostDialogs() override { engine::Debug::RemoveSink(log); }
    std::vector<std::string> Lines(engine::LogLevel level) const {
        std::vector<std::string> out;
        for (auto& line : log->Lines())
            if (line.Level == level) out.push_back(line.Text);
        return out;
    }
    std::unique_ptr<engine::Scene> run = std::make_unique<engine::Scene>();
    std::shared_ptr<engine::MemoryLogSink> log = std::make_shared<engine::MemoryLogSink>();
};

TEST_F(HostDialogs, WithoutAPresenterEachBoxIsAWarningLine) {
    MessageDialog::Show("Nomor Resi", "Resi number copied\nto the clipboard", "Ok");
    // The answer callback fails the test if it is ever called: with no presenter, no answer may be
    // made up.
    ChoiceDialog::Show({"Rate?", "Please", {"Rate app", "Later", "No, thanks"}, [](int) { ADD_FAILURE() << "answered"; }});
    EXPECT_EQ(Lines(engine::LogLevel::Warning),
              (std::vector<std::string>{"[Message box] Nomor Resi: Resi number copied\nto the clipboard [Ok]",
                                        "[Choice box] Rate?: Please [Rate app | Later | No, thanks]"}));
}

TEST_F(HostDialogs, APresenterGetsTheWholeBoxAndTheLogAnInformationLine) {
    std::vector<MessageDialog::Box> messages;
    std::vector<ChoiceDialog::Box> choices;
    // The boxes are moved into the vectors with their callbacks, so the test can close or answer
    // them later, as a player would.
    MessageDialog::SetPresenter([&](MessageDialog::Box box) { messages.push_back(std::move(box)); });
    ChoiceDialog::SetPresenter([&](ChoiceDialog::Box box) { choices.push_back(std::move(box)); });
    // 99 is no button index here, so an answer of 2 can only come from the callback.
    int closed = 0, answer = 99;
    MessageDialog::Show({"Order Berhasil", "Terima Kasih,\nBRV", "Ok", [&] { ++closed; }});
    ChoiceDialog::Show({"Rate?", "Please", {"Rate app", "Later", "No, thanks"}, [&](int a) { answer = a; }});

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Title, "Order Berhasil");
    EXPECT_EQ(messages[0].Text, "Terima Kasih,\nBRV");
    EXPECT_EQ(messages[0].Button, "Ok");
    EXPECT_EQ(closed, 0) << "showing is not closing";
    messages[0].OnClosed();
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].Buttons[2], "No, thanks");
    // The answer is an index into Buttons, counted from zero: 2 is "No, thanks".
    choices[0].OnAnswer(2);
    EXPECT_EQ(answer, 2);
    EXPECT_TRUE(Lines(engine::LogLevel::Warning).empty());
    EXPECT_EQ(Lines(engine::LogLevel::Info).size(), 2u);

    // The presenters belong to the run.
    run.reset();
    // The old scene is destroyed before the new one is built. Its presenters go with it, so the
    // next box reaches no vector and becomes the single warning.
    run = std::make_unique<engine::Scene>();
    MessageDialog::Show("After", "the run", "Ok");
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(Lines(engine::LogLevel::Warning).size(), 1u);
}

} // namespace

// The host's message box in the real program, driven by a script: a backend
// that cannot be reached makes the start-up say so in a real dialog.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace {

TEST(E2EDialogs, AFailedLoadShowsARealDialogThatTheScriptReadsClicksAndPictures) {
    testsupport::TempDir temp{"dunmarel-e2e-dialogs"};
    // Nothing listens on port 1 of the loopback address.
    auto r = testsupport::RunHeadless(temp.Path(),
                                      "expect //MessageDialog hidden\n"
                                      "expect @clipboard text=\n"
                                      "expect @browser text=\"\"\n"
                                      "waitfor //MessageDialog visible 60\n"
                                      "expect //MessageDialog/Title text=\"Loading Failed\"\n"
                                      "expect //MessageDialog/OK interactable\n"
                                      "shot " + (temp.Path() / "dialog.png").string() + "\n"
                                      "click //MessageDialog/OK\n"
                                      "waitfor //MessageDialog hidden 1\n"
                                      "log\n",
                                      "--backend http://127.0.0.1:1");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("[info] [Message box] Loading Failed: "), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::exists(temp.Path() / "dialog.png"));
}

} // namespace

// The automation driver's commands on a small scene: the usage names every
// command the driver runs and no other, and each command refuses wrong
// arguments with what was wrong before it acts.

#include <sstream>
#include <string>
#include <vector>

#include "engine/automation/Driver.h"
#include "widgets_fixture.h"

namespace {

using namespace widgets_test;
using engine::automation::Driver;

class Host : public engine::automation::DriverHost {
public:
    explicit Host(Scene& scene) : _scene(scene) {}
    Scene& GetScene() override { return _scene; }
    void RunFrame() override {
        _scene.Tick(1.0 / 60);
        ++frames;
    }
    bool TakeShot(const std::string&, std::string& error) override {
        error = "no screen in this test";
        return false;
    }
    int frames = 0;

private:
    Scene& _scene;
};

class DriverCommands : public UiTest {
protected:
    DriverCommands() {
        ButtonBox(scene.Root(), "Go", {10, 10, 100, 40}, &clicks);
        Frames();
    }
    int clicks = 0;
    Host host{scene};
    std::ostringstream out;
    Driver driver{host, log, out};
};

TEST_F(DriverCommands, TheUsageNamesEveryCommandTheDriverRunsAndNoOther) {
    std::istringstream usage(Driver::Usage());
    std::vector<std::string> verbs;
    for (std::string line; std::getline(usage, line);) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        verbs.push_back(verb);
        EXPECT_EQ(driver.RunCommand(verb).find("unknown command"), std::string::npos) << line;
    }
    EXPECT_EQ(verbs, (std::vector<std::string>{"wait", "waitfor", "expect", "click", "type", "select", "toggle", "key",
                                               "dump", "log", "shot", "quit"}));
    EXPECT_NE(Driver::Usage().find("waitfor PATH STATE [TIMEOUT]\n"), std::string::npos) << Driver::Usage();
    EXPECT_EQ(driver.RunCommand("jump 3"), "unknown command \"jump\"");
}

TEST_F(DriverCommands, EachCommandSaysWhatWasWrongWithItsArguments) {
    struct Case {
        std::string command, result;
    };
    const Case cases[] = {
        {"wait soon", "SECONDS must be a number, got \"soon\""},
        {"wait -1", "SECONDS must be a number, got \"-1\""},
        {"wait 0.05", ""},
        {"expect Go", "needs PATH and STATE"},
        {"expect Go visible", ""},
        {"expect Go interactable", ""},
        {"expect Go hidden", "is visible"},
        {"expect Go sideways", "unknown state \"sideways\""},
        {"expect Nowhere visible", "names no object: Nowhere"},
        {"waitfor Go visible -1", "TIMEOUT must not be negative"},
        {"waitfor Go hidden 0.05", "is visible after 0.05 s"},
        {"click", "needs PATH"},
        {"click Nowhere", "names no object: Nowhere"},
        {"type Go hello there", "is not an input field"},
        {"select Go 1.5", "INDEX must be a whole number, got \"1.5\""},
        {"select Go 1", "is not a drop-down"},
        {"toggle Go maybe", "toggle needs on or off, got \"maybe\""},
        {"toggle Go on", "is not a toggle"},
        {"key enter", "only \"key escape\" is known, got \"enter\""},
        {"dump Nowhere", "names no object: Nowhere"},
        {"shot", "needs FILE"},
        {"shot out.png", "no screen in this test"},
    };
    for (const auto& c : cases) EXPECT_EQ(driver.RunCommand(c.command), c.result) << c.command;
    EXPECT_EQ(clicks, 0) << "no refused command acted";
    EXPECT_FALSE(driver.QuitRequested());
}

TEST_F(DriverCommands, ACommandThatActsRunsAFrameAfterwards) {
    const int before = host.frames;
    EXPECT_EQ(driver.RunCommand("click Go"), "");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(host.frames, before + 1);
    EXPECT_EQ(driver.RunCommand("key escape"), "");
    EXPECT_EQ(host.frames, before + 2);
    EXPECT_EQ(driver.RunCommand("dump"), "");
    EXPECT_EQ(out.str(), "Go | Button,Image |  | visible interactable\n");
    EXPECT_EQ(driver.RunCommand("quit"), "");
    EXPECT_TRUE(driver.QuitRequested());
}

} // namespace

// The automation driver's commands on a small scene: the usage names every
// command the driver runs and no other, and each command refuses wrong
// arguments with what was wrong before it acts.

#include <sstream>
#include <string>
#include <vector>

#include "engine/automation/Driver.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/ScrollRect.h"
#include "widgets_fixture.h"

namespace {

using namespace widgets_test;
using engine::automation::Driver;

// Stands in for the program around the driver: it lends the scene, steps it a sixtieth of a second
// for each frame and counts those frames, so a test can tell whether a command let time pass.
class Host : public engine::automation::DriverHost {
public:
    explicit Host(Scene& scene) : _scene(scene) {}
    Scene& GetScene() override { return _scene; }
    void RunFrame() override {
        _scene.Tick(1.0 / 60);
        ++frames;
    }
    // Fails every time with a fixed text, so the "shot out.png" case shows that the host's error
    // becomes the command's result.
    bool TakeShot(const std::string&, std::string& error) override {
        error = "no screen in this test";
        return false;
    }
    int frames = 0;

private:
    // Held by reference, so the scene must outlive the host. The fixture below takes it from its
    // base class, which is destroyed after the members.
    Scene& _scene;
};

// The order of the members matters: the driver is built from the host and the stream, so both are
// declared before it. Commands then run against a scene with one button, whose clicks are counted.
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

// The first word of each usage line is run without arguments. It may fail for want of them or
// really run, as "quit" does, but it must not be unknown. The list below also fixes the order of
// the commands.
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
                                               "dump", "log", "shot", "size", "reach", "quit"}));
    // The line break belongs to the text searched for, so nothing may follow the optional timeout
    // on that line.
    EXPECT_NE(Driver::Usage().find("waitfor PATH STATE [TIMEOUT]\n"), std::string::npos) << Driver::Usage();
    EXPECT_EQ(driver.RunCommand("jump 3"), "unknown command \"jump\"");
}

TEST_F(DriverCommands, EachCommandSaysWhatWasWrongWithItsArguments) {
    struct Case {
        std::string command, result;
    };
    // An empty result means success, and the few cases with one show that the same command works
    // with proper arguments. All the cases run on one driver and scene, so none may change what a
    // later one looks at.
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
        {"key hyper", "unknown key \"hyper\" (" + std::string(engine::KeyNames()) + ")"},
        {"dump Nowhere", "names no object: Nowhere"},
        {"shot", "needs FILE"},
        {"shot out.png", "no screen in this test"},
        {"size 800", "size needs a WIDTH and a HEIGHT in pixels, got \"800\""},
        {"size wide 600", "size needs a WIDTH and a HEIGHT in pixels, got \"wide 600\""},
        {"size 0 600", "size needs a WIDTH and a HEIGHT in pixels, got \"0 600\""},
        {"reach Nowhere", "names no object: Nowhere"},
    };
    for (const auto& c : cases) EXPECT_EQ(driver.RunCommand(c.command), c.result) << c.command;
    EXPECT_EQ(clicks, 0) << "no refused command acted";
    EXPECT_FALSE(driver.QuitRequested());
}

// A double slash searches at any depth below what came before it, a single slash only among direct
// children. "//Shop/Save" finds nothing because Form lies between the two, while "//Shop//Save"
// finds it.
TEST_F(DriverCommands, ADoubleSlashFindsANameAnywhereBelowThePartOfThePathBeforeIt) {
    auto* shop = Box(scene.Root(), "Shop", {0, 0, 10, 10});
    Box(*Box(*shop, "Form", {0, 0, 10, 10}), "Save", {0, 0, 10, 10});
    auto* cart = Box(scene.Root(), "Cart", {0, 0, 10, 10});
    Box(*cart, "Save", {0, 0, 10, 10});
    Box(*Box(*Box(*cart, "Rows", {0, 0, 10, 10}), "Row", {0, 0, 10, 10}), "Label", {0, 0, 10, 10});
    struct Case {
        std::string path, found;
    };
    // "//Save" alone takes the Save under Shop, which was added first. "//Cart//Save" must skip
    // that one, as the second search starts at Cart.
    const Case cases[] = {
        {"//Save", "Shop/Form/Save"},
        {"//Cart//Save", "Cart/Save"},
        {"//Shop//Save", "Shop/Form/Save"},
        {"Cart//Label", "Cart/Rows/Row/Label"},
        {"//Cart/Rows//Label", "Cart/Rows/Row/Label"},
        {"//Cart//Rows/Row/Label", "Cart/Rows/Row/Label"},
        {"//Shop//Label", ""},
        {"//Shop/Save", ""},
        {"Nowhere//Save", ""},
    };
    for (const auto& c : cases) {
        auto* found = Driver::Resolve(scene, c.path);
        // A path that leads nowhere resolves to null, which is compared as an empty path.
        EXPECT_EQ(found ? found->Path() : std::string(), c.found) << c.path;
    }
}

// Exactly one frame follows a click or a key, so a script sees the effect in its next command
// without a wait between them.
TEST_F(DriverCommands, ACommandThatActsRunsAFrameAfterwards) {
    const int before = host.frames;
    EXPECT_EQ(driver.RunCommand("click Go"), "");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(host.frames, before + 1);
    EXPECT_EQ(driver.RunCommand("key escape"), "");
    EXPECT_EQ(host.frames, before + 2);
    EXPECT_EQ(driver.RunCommand("dump"), "");
    // The fields are the path, the components, the text and the states. A button without a text
    // leaves the third field empty.
    EXPECT_EQ(out.str(), "Go | Button,Image |  | visible interactable\n");
    EXPECT_EQ(driver.RunCommand("quit"), "");
    EXPECT_TRUE(driver.QuitRequested());
}

// The caret starts behind "abc". Backspace removes the c, left moves the caret between a and b,
// and delete takes the b behind it, leaving "a".
TEST_F(DriverCommands, AKeyByItsNameReachesTheFocusedInput) {
    auto* field = Box(scene.Root(), "Field", {10, 60, 200, 40})->AddComponent<engine::InputField>();
    field->SetText("abc");
    field->Focus();
    Frames();
    EXPECT_EQ(driver.RunCommand("key backspace"), "");
    EXPECT_EQ(field->GetText(), "ab");
    EXPECT_EQ(driver.RunCommand("key left"), "");
    EXPECT_EQ(driver.RunCommand("key delete"), "");
    EXPECT_EQ(field->GetText(), "a");
    EXPECT_EQ(driver.RunCommand("key enter"), "");
    EXPECT_FALSE(field->IsFocused()) << "enter ends the editing";
}

// Clicking scrolls a list by itself, whereas reach reports the first control that a user could not
// get at. The window is resized between the steps, so each part builds on the size and the scroll
// position the one before it left.
TEST_F(DriverCommands, ControlsBelowTheFoldAreScrolledToAndTheRestSayWhyTheyCannotBeReached) {
    // A list of ten buttons, 300 of them in a 200 high view below the "Go" button.
    auto* list = ui::ScrollView(scene.Root(), "List");
    ui::Place(*list->GetObject()).Fixed({0, 0}, {0, 100}, {400, 200});
    std::vector<int> pressed;
    for (int i = 0; i < 10; ++i) {
        auto* row = ui::Button(*list->Content(), "Row" + std::to_string(i), "Row");
        // The height of 50 for each row is what the offsets and rectangles expected below are
        // worked out from.
        ui::Element(*row->GetObject(), -1, 50);
        row->OnClick.AddListener([&pressed, i] { pressed.push_back(i); });
    }
    Frames();
    EXPECT_EQ(driver.RunCommand("click List//Row8"), "");
    EXPECT_EQ(pressed, std::vector<int>{8}) << "scrolled to and clicked";
    // Row8 spans 400 to 450 in the content and the view is 200 high, so its foot meets the view's
    // foot at 450 - 200 = 250.
    EXPECT_FLOAT_EQ(list->ScrollOffset().y, 250) << "just far enough to show the whole row";
    EXPECT_EQ(driver.RunCommand("reach"), "");

    // The window shrinks below the list's foot: the rows scroll inside the
    // view, but the view's lower part lies outside the window.
    EXPECT_EQ(driver.RunCommand("size 400 250"), "");
    EXPECT_EQ(scene.ScreenHeight(), 250);
    // Row3 rests inside the view, so nothing scrolls it up to where the window shows it.
    EXPECT_EQ(driver.RunCommand("reach List"),
              "List/Viewport/Content/Row3 shows only (0,250 400x0) of (0,250 400x50) in the room it has (0,100 400x150)");

    // Covered by a later sibling, and beyond the window with nothing to scroll it.
    EXPECT_EQ(driver.RunCommand("size 400 800"), "");
    // The cover reaches from the corner to (200,60), so the whole button at (10,10) to (110,50)
    // lies beneath it.
    ImageBox(scene.Root(), "Cover", {0, 0, 200, 60});
    Frames();
    EXPECT_EQ(driver.RunCommand("reach Go"), "Go is covered by Cover");
    ButtonBox(scene.Root(), "Far", {500, 10, 50, 40}, nullptr);
    Frames();
    // Far starts at 500 and the window is 400 wide, so none of its width shows. No scroll view
    // holds it, and its room is therefore the whole window.
    EXPECT_EQ(driver.RunCommand("reach Far"), "Far shows only (500,10 0x40) of (500,10 50x40) in the room it has (0,0 400x800)");
}

// Adds two texts, one with quotes and a line break, and two places, which are names starting with
// @ that stand for a function instead of an object.
class DriverTexts : public DriverCommands {
protected:
    DriverTexts() {
        Box(scene.Root(), "Label", {10, 60, 200, 40})->AddComponent<Text>()->SetText("two words");
        Box(scene.Root(), "Lines", {10, 110, 200, 60})->AddComponent<Text>()->SetText("first \"line\"\nsecond");
        // The driver gets a function and not the string, so a later change to copied is seen by
        // the next command that reads the place.
        driver.AddPlace("@copied", [this] { return copied; });
        // A place that changes only after some frames have run.
        driver.AddPlace("@later", [this] { return host.frames >= 5 ? std::string("arrived") : std::string(); });
    }
    std::string copied = "Resi 123";
};

// Without quotes, everything to the end of the line is the text, so no timeout can follow it. With
// quotes the text ends at the closing one, and what comes after it is checked separately.
TEST_F(DriverTexts, QuotedTextsAllowATimeoutAfterThemAndTheRestOfLineFormStays) {
    struct Case {
        std::string command, result;
    };
    // The match is on the whole text: "two" does not match "two words". In the escaped case the
    // driver itself receives a backslash before each inner quote and a backslash with an n for the
    // line break.
    const Case cases[] = {
        {"expect Label text=two words", ""},
        {"expect Label text=\"two words\"", ""},
        {"waitfor Label text=\"two words\" 0.5", ""},
        {"waitfor Label text=\"two\" 0.05", "text is \"two words\" after 0.05 s"},
        // A line break and quotes inside the quotes; the rest-of-line form reads quotes as they are.
        {"expect Lines text=\"first \\\"line\\\"\\nsecond\"", ""},
        {"expect Label text=\"two words", "text=\"...\" has no closing quote"},
        {"expect Label text=\"two words\" 3", "only the end of the line may follow text=\"...\", got \"3\""},
        {"waitfor Label text=\"two words\" soon", "only a TIMEOUT may follow text=\"...\", got \"soon\""},
        {"waitfor Label text=\"two words\" -1", "TIMEOUT must not be negative"},
        {"expect Label text=\"\"", "text is \"two words\""},
        {"expect Label text=two \"words\"", "text is \"two words\""},
    };
    for (const auto& c : cases) EXPECT_EQ(driver.RunCommand(c.command), c.result) << c.command;
}

// A line break in a text would split the dump's line in two, so it is written as a backslash and
// an n. The quotes stay as they are.
TEST_F(DriverTexts, ADumpWritesALineBreakInATextAsTheQuotedFormReadsIt) {
    EXPECT_EQ(driver.RunCommand("dump Lines"), "");
    EXPECT_EQ(out.str(), "Lines | Text | first \"line\"\\nsecond | visible\n");
}

TEST_F(DriverTexts, PlacesAreReadWithTextsOnlyAndWaitedFor) {
    struct Case {
        std::string command, result;
    };
    // The order matters. "@later" must still be empty when it is expected to be, which holds
    // because no command before it has run five frames. The waitfor after it then runs the frames
    // that make it arrive.
    const Case cases[] = {
        {"expect @copied text=Resi 123", ""},
        {"expect @copied text=\"Resi 123\"", ""},
        {"expect @copied text=Resi", "text is \"Resi 123\""},
        {"expect @copied visible", "is a place to read: only text= applies to it"},
        {"expect @elsewhere text=x", "names no place: @elsewhere (known: @copied, @later)"},
        {"click @copied", "is a place to read with expect or waitfor, not an object"},
        {"expect @later text=", ""},
        {"waitfor @later text=\"arrived\" 1", ""},
        // Without quotes the timeout is part of the text.
        {"waitfor @later text=arrived 0.1", "text is \"arrived\" after 10 s"},
    };
    for (const auto& c : cases) EXPECT_EQ(driver.RunCommand(c.command), c.result) << c.command;
    // The host counts only frames the driver asked for, so this shows that waiting went through
    // RunFrame.
    EXPECT_GE(host.frames, 5);
    copied = "changed";
    EXPECT_EQ(driver.RunCommand("expect @copied text=changed"), "") << "a place is read anew each time";
}

} // namespace

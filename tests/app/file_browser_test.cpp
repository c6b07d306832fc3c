// The file picker from its template, headless, driven the way a script or a
// person drives it: clicking through folders, typing a path, the keyboard;
// only a file of the asked kind is chosen, cancelling gives an empty path,
// and a folder of thousands of files keeps only the rows in sight.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/Layout/LayoutRegistry.h"
#include "engine/automation/Driver.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutSystem.h"
#include "engine/widgets/ScrollRect.h"
#include "platform/host/FileBrowser.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::FileBrowser;

// Lets the automation driver work on a bare scene: a frame it asks for is one tick of 1/60 second,
// and a screenshot is refused with an error because nothing is drawn here.
class SceneHost : public engine::automation::DriverHost {
public:
    explicit SceneHost(engine::Scene& scene) : _scene(scene) {}
    engine::Scene& GetScene() override { return _scene; }
    void RunFrame() override { _scene.Tick(1.0 / 60); }
    bool TakeShot(const std::string&, std::string& error) override {
        error = "no screen here";
        return false;
    }

private:
    engine::Scene& _scene;
};

// Builds a picker from its template over a small tree of real files. Members are initialised in
// the order they are declared, so the scene must stay above the host and driver that refer to it,
// and temp above dir.
class FileBrowserTest : public ::testing::Test {
protected:
    FileBrowserTest() {
        RegisterAllLayouts();
        scene->SetScreenSize(390, 844);
        engine::layout::EnsureLayoutSystem(*scene);
        // The layouts have to be registered by now, since the result of Find is dereferenced
        // straight away.
        auto* built = engine::Instantiate(*engine::TemplateRegistry::Global().Find("FileBrowser"), scene->Root());
        picker = built->GetComponent<FileBrowser>();
        fs::create_directories(dir / "photos" / "trip");
        // The names cover both spellings of the ending, an upper-case one, a kind that must be
        // left out, and files one level above and below photos.
        for (const char* name : {"photos/me.jpg", "photos/Cat.JPEG", "photos/notes.txt", "photos/trip/beach.jpg", "top.jpg"})
            std::ofstream(dir / name) << "bytes";
        scene->Tick(1.0 / 60);
    }

    // Opens the picker for jpg files and records what it answers. The count adds up over repeated
    // calls, so a test that opens more than once must reset it or reckon with the sum. The two
    // frames let the scene catch up before a command looks for rows.
    void Open(const std::string& start) {
        picker->SetupFileBrowser(platform::FileBrowserViewMode::Portrait, start);
        picker->OpenFilePanel("jpg", [this](const std::string& path) {
            ++answers;
            chosen = path;
        });
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene->Tick(1.0 / 60);
    }
    // An empty string means the command succeeded; otherwise the text says what went wrong, which
    // gtest then prints.
    std::string Run(const std::string& command) { return driver.RunCommand(command); }
    std::string Path(const std::string& name) const { return (dir / name).string(); }

    std::unique_ptr<engine::Scene> scene = std::make_unique<engine::Scene>();
    SceneHost host{*scene};
    std::ostringstream out;
    engine::automation::Driver driver{host, nullptr, out};
    testsupport::TempDir temp{"dunmarel-picker"};
    fs::path dir = temp.Path();
    FileBrowser* picker = nullptr;
    int answers = 0;
    // Unset means no answer came, while an empty path means the picker was cancelled; a plain
    // string could not tell the two apart.
    std::optional<std::string> chosen;
};

TEST_F(FileBrowserTest, ClickingThroughFoldersChoosesAFileOnce) {
    EXPECT_EQ(Run("expect //FileBrowser hidden"), "") << "hidden until it is opened";
    Open(dir.string());
    EXPECT_EQ(Run("expect //FileBrowser visible"), "");
    EXPECT_EQ(Run("expect //FileBrowser/Card/Bar/Title/Text text=Choose a file (.jpg or .jpeg)"), "");
    // The path line shows a folder with a slash at its end, whereas CurrentFolder gives it without
    // one.
    EXPECT_EQ(Run("expect //PathInputField text=" + dir.string() + "/"), "");
    EXPECT_EQ(Run("expect //photos/Text text=photos/"), "");
    EXPECT_EQ(Run("click //photos"), "");
    EXPECT_EQ(picker->CurrentFolder(), Path("photos"));
    EXPECT_EQ(picker->Listing().Folders, (std::vector<std::string>{"trip"}));
    EXPECT_EQ(picker->Listing().Files, (std::vector<std::string>{"Cat.JPEG", "me.jpg"})) << "no other kind is offered";
    EXPECT_EQ(Run("click //UpButton"), "");
    EXPECT_EQ(picker->CurrentFolder(), dir.string());
    EXPECT_EQ(Run("click //photos"), "");
    EXPECT_EQ(Run("click //trip"), "");
    // Going into and out of folders must not count as a choice.
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(Run("click //beach.jpg"), "");
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(chosen, Path("photos/trip/beach.jpg"));
    EXPECT_EQ(Run("expect //FileBrowser hidden"), "");

    // Without a new set-up the next opening starts where this one ended; an
    // empty start folder is the home folder.
    picker->OpenFilePanel("jpg", [](const std::string&) {});
    // This opening has its own callback that does nothing, so the cancel below leaves answers and
    // chosen untouched.
    EXPECT_EQ(picker->CurrentFolder(), Path("photos/trip"));
    picker->Cancel();
    Open("");
    EXPECT_EQ(picker->CurrentFolder(), platform::HomeFolder());
}

TEST_F(FileBrowserTest, ATypedPathOpensAFolderOrChoosesAFileOfTheAskedKindOnly) {
    Open(Path("photos"));
    struct Refused {
        std::string typed, message;
    };
    // Three ways to be refused: an existing file of the wrong kind, typed relative to the open
    // folder; a right ending with nothing behind it; and an absolute path that exists but lacks
    // the ending.
    const Refused refused[] = {
        {"notes.txt", "Only .jpg or .jpeg files can be chosen"},
        {Path("photos/missing.jpg"), "There is no file or folder " + Path("photos/missing.jpg")},
        {"/dev/null", "Only .jpg or .jpeg files can be chosen"},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(Run("type //PathInputField " + r.typed), "");
        EXPECT_EQ(Run("key enter"), "");
        EXPECT_EQ(Run("expect //MessageText text=" + r.message), "") << r.typed;
        EXPECT_EQ(answers, 0) << r.typed;
    }
    // Relative paths start from the open folder: photos/../photos/trip comes out as photos/trip,
    // with the dots resolved.
    EXPECT_EQ(Run("type //PathInputField ../photos/trip"), "");
    EXPECT_EQ(Run("click //OpenButton"), "");
    EXPECT_EQ(picker->CurrentFolder(), Path("photos/trip"));
    EXPECT_EQ(Run("expect //MessageText hidden"), "") << "a good path clears the refusal";
    // The folder is now photos/trip, so two steps up lead to top.jpg in the root of the tree.
    EXPECT_EQ(Run("type //PathInputField ../../top.jpg"), "");
    EXPECT_EQ(Run("key enter"), "");
    EXPECT_EQ(answers, 1) << "one Enter chooses once";
    EXPECT_EQ(chosen, Path("top.jpg"));
}

TEST_F(FileBrowserTest, TheKeysMoveTheHighlightIntoThePathLineAndEnterOpensIt) {
    Open(Path("photos"));
    // Entries: trip/, Cat.JPEG, me.jpg
    EXPECT_EQ(Run("key down"), "");
    // Nothing is highlighted on opening, so the first press lands on entry 0 and not on entry 1.
    EXPECT_EQ(picker->Highlighted(), 0);
    EXPECT_EQ(Run("expect //PathInputField text=" + Path("photos/trip")), "");
    // A page is longer than the two entries left, so the highlight is held at index 2, the last of
    // three.
    EXPECT_EQ(Run("key page-down"), "");
    EXPECT_EQ(picker->Highlighted(), 2) << "stops at the last entry";
    EXPECT_EQ(Run("key up"), "");
    EXPECT_EQ(Run("expect //PathInputField text=" + Path("photos/Cat.JPEG")), "");
    EXPECT_EQ(Run("key enter"), "");
    EXPECT_EQ(chosen, Path("photos/Cat.JPEG"));
    EXPECT_EQ(answers, 1);
}

TEST_F(FileBrowserTest, CancellingByButtonOrBackKeyGivesAnEmptyPathOnce) {
    for (const char* how : {"click //CancelButton", "key escape"}) {
        // Both ways run on the same picker, so the record is cleared to count each from zero.
        answers = 0;
        chosen.reset();
        Open(dir.string());
        EXPECT_EQ(Run(how), "");
        EXPECT_EQ(answers, 1) << how;
        EXPECT_EQ(chosen, "") << how;
        EXPECT_EQ(Run("expect //FileBrowser hidden"), "") << how;
        EXPECT_EQ(Run("key escape"), "");
        EXPECT_EQ(answers, 1) << "a closed picker takes the back key no more";
    }
    // Opening again while open cancels the first opening.
    Open(dir.string());
    Open(dir.string());
    // The last round of the loop left the count at 1, and the second Open adds one for the opening
    // it replaces. The opening still on screen has not answered.
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(chosen, "");
}

// Neither deleted nor old.jpg exists, so the picker climbs two levels to photos/trip, the first
// folder that does.
TEST_F(FileBrowserTest, AStartFolderThatIsGoneOpensTheNearestOneAbove) {
    Open(Path("photos/trip/deleted/old.jpg"));
    EXPECT_EQ(picker->CurrentFolder(), Path("photos/trip"));
}

TEST_F(FileBrowserTest, AFolderOfThousandsKeepsOnlyTheRowsInSight) {
    fs::create_directory(dir / "many");
    for (int i = 0; i < 3000; ++i) {
        char name[32];
        // Four digits with leading zeros make the order by name the same as the order by number,
        // so img0000 is the first row and img2999 the last.
        std::snprintf(name, sizeof name, "many/img%04d.jpg", i);
        std::ofstream(dir / name);
    }
    Open(Path("many"));
    // The entries count the whole folder, the rows only what has been built for the view. The
    // bound of 25 holds for the 844 high screen set in the fixture.
    EXPECT_EQ(picker->EntryCount(), 3000u);
    EXPECT_LT(picker->RowCount(), 25u);
    EXPECT_EQ(Run("expect //img0000.jpg visible"), "");
    // Here a failure text is the expected outcome, hence the NE.
    EXPECT_NE(Run("expect //img2999.jpg visible"), "") << "the last row is not built before it is in sight";

    // Position 0 is the bottom of the list. The frames after it are needed for the rows there to
    // be built before they are looked for.
    picker->List->SetVerticalNormalizedPosition(0);
    Frames(2);
    EXPECT_EQ(Run("expect //img2999.jpg visible"), "");
    EXPECT_EQ(Run("click //img2999.jpg"), "");
    EXPECT_EQ(chosen, Path("many/img2999.jpg"));

    // The highlight follows the keys to the end of the list and scrolls it into sight.
    Open(Path("many"));
    picker->MoveHighlight(2999);
    Frames(2);
    EXPECT_EQ(Run("expect //img2999.jpg visible"), "");
}

} // namespace

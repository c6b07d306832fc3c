/*
 * Drives an offscreen window as an application loop would: tests queue SDL events, run a turn and
 * check the scene, the inputs, the clipboard or the frame counters. A queued event has no effect
 * on the scene until a turn pumps it, ticks the scene and draws. The fixture holds a window at
 * scale 1 and a scene with one centred button; the tests after it open windows with other options
 * or check the key tables alone. The SDL queue, the clipboard host and the environment belong to
 * the whole process, so what a test leaves there can reach the next one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

#include <SDL2/SDL.h>

#include "engine/assets/Texture.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/Clipboard.h"
#include "engine/input/EventSystem.h"
#include "engine/layout/LayoutSystem.h"
#include "engine/text/TextMeasure.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/ScrollRect.h"
#include "engine/widgets/Text.h"
#include "render/SdlInput.h"
#include "render/Window.h"

namespace render {
namespace {

using engine::Object;

// An offscreen window (no display needed) with one button in the middle.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowOptions options;
        options.offscreen = true;
        options.uiScale = 1;
        std::string error;
        window = Window::Open(options, &error);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so tests may use the
        // window without checking it.
        ASSERT_TRUE(window) << error;
        engine::EnsureUi(scene);
        Object* object = scene.Root().CreateChild("Button");
        // Centred on the 390 x 844 screen, the button covers x 95 to 295 and y 392 to 452. Clicks
        // at (195, 422) hit its middle.
        object->Rect().SetFixed({0.5f, 0.5f}, {0, 0}, {200, 60});
        object->AddComponent<engine::Image>();
        button = object->AddComponent<engine::Button>();
        button->OnClick.AddListener([this] { ++clicks; });
    }
    // One turn of the loop without its sleep.
    bool Turn() {
        bool quit = false;
        // The order matters: events come first, so that the tick and the drawing of this same turn
        // already see them.
        window->PumpEvents(scene, quit);
        window->Tick(scene);
        window->Draw(scene);
        return !quit;
    }
    // SDL copies the event into its queue, so the local may go out of scope. A failed assertion
    // leaves only this helper; the test itself runs on.
    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    static SDL_Event Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, so the position must go into the member that matches the type.
        // Every type other than motion is filled in as a left button event.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    static SDL_Event Key(Uint32 type, SDL_Keycode code, Uint16 modifiers = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = code;
        // The modifiers travel inside the event, so a shortcut needs no separate press of Shift or
        // Ctrl.
        e.key.keysym.mod = modifiers;
        return e;
    }
    // A key pressed and let go, with the modifiers held.
    static void Stroke(SDL_Keycode code, Uint16 modifiers = KMOD_NONE) {
        Push(Key(SDL_KEYDOWN, code, modifiers));
        Push(Key(SDL_KEYUP, code, modifiers));
    }
    static void Typed(const char* utf8) {
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        // The event holds a small fixed buffer, and snprintf cuts longer text to fit, possibly
        // within a UTF-8 character. Keep typed strings short.
        std::snprintf(text.text.text, sizeof text.text.text, "%s", utf8);
        Push(text);
    }

    // Members are destroyed in reverse order, so the scene goes before the window.
    std::unique_ptr<Window> window;
    engine::Scene scene;
    engine::Button* button = nullptr;
    int clicks = 0;
};

TEST_F(WindowTest, TheSceneTakesTheWindowsSizeAndAClickReachesTheButton) {
    Turn();
    EXPECT_FLOAT_EQ(scene.ScreenWidth(), 390);
    EXPECT_FLOAT_EQ(scene.ScreenHeight(), 844);
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 195, 422));
    // Released one pixel away from the press, which must still count as a click.
    Push(Mouse(SDL_MOUSEBUTTONUP, 196, 423));
    Turn();
    EXPECT_EQ(clicks, 1);
    // Pressed outside and released on it: no click.
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10));
    Push(Mouse(SDL_MOUSEBUTTONUP, 195, 422));
    Turn();
    EXPECT_EQ(clicks, 1);
}

TEST_F(WindowTest, EscapeIsTheBackKey) {
    Turn();
    Push(Key(SDL_KEYDOWN, SDLK_ESCAPE));
    // Done by hand instead of through Turn, with the key still down, so the flag is read straight
    // after the tick.
    bool quit = false;
    window->PumpEvents(scene, quit);
    window->Tick(scene);
    EXPECT_TRUE(engine::EventSystem::Of(scene).BackKeyDown());
    Push(Key(SDL_KEYUP, SDLK_ESCAPE));
    Turn();
    EXPECT_FALSE(engine::EventSystem::Of(scene).BackKeyDown());
}

TEST_F(WindowTest, DrawsOnlyWhenSomethingChanged) {
    EXPECT_TRUE(Turn());
    long long drawn = window->Stats().framesDrawn;
    EXPECT_EQ(drawn, 1);
    for (int i = 0; i < 10; ++i) Turn();
    EXPECT_EQ(window->Stats().framesDrawn, drawn) << "an idle tree draws nothing";
    // Hovering changes the button's look: one frame.
    Push(Mouse(SDL_MOUSEMOTION, 195, 422));
    // Two turns but one frame: the second finds nothing new to draw.
    Turn();
    Turn();
    EXPECT_EQ(window->Stats().framesDrawn, drawn + 1);
    long long rasterised = window->Stats().textRasterisations;
    button->GetObject()->GetComponent<engine::Image>()->SetColor(engine::Color::Red());
    Turn();
    EXPECT_EQ(window->Stats().framesDrawn, drawn + 2);
    // Recolouring the image redraws the window without rasterising any text again.
    EXPECT_EQ(window->Stats().textRasterisations, rasterised);
}

TEST_F(WindowTest, AScreenshotHasTheLogicalSize) {
    Turn();
    auto path = std::filesystem::temp_directory_path() / ("render_window_shot_" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(window->SaveScreenshot(scene, path.string(), &error)) << error;
    auto picture = engine::LoadPictureFile(path.string());
    std::filesystem::remove(path);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width, 390);
    EXPECT_EQ(picture->Height, 844);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheLoop) {
    // RunFrame is used here because its result tells the caller whether to go on.
    EXPECT_TRUE(window->RunFrame(scene));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    EXPECT_FALSE(window->RunFrame(scene));
}

TEST_F(WindowTest, TypingReachesTheFocusedInputAndTabAndEnterMoveOn) {
    auto* email = engine::ui::Input(scene.Root(), "Email", "E-mail");
    // The field is 44 px high and starts at y 100, so the clicks at y 122 land on its middle line.
    engine::ui::Place(*email->GetObject()).Top(44, 100).Inset(24, 24);
    auto* name = engine::ui::Input(scene.Root(), "Name", "Name");
    engine::ui::Place(*name->GetObject()).Top(44, 160).Inset(24, 24);
    std::string submitted;
    name->OnSubmit.AddListener([&](std::string text) { submitted = text; });
    Turn();
    EXPECT_FALSE(SDL_IsTextInputActive()) << "text input waits for the focus";

    Push(Mouse(SDL_MOUSEBUTTONDOWN, 100, 122));
    Push(Mouse(SDL_MOUSEBUTTONUP, 100, 122));
    Turn();
    ASSERT_TRUE(email->IsFocused());
    EXPECT_TRUE(SDL_IsTextInputActive());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The escapes spell one two-byte UTF-8 letter. The hex escape ends at the "l", which is no hex
    // digit; a letter from a to f there would be read as part of it.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "k\xC3\xB6ln");
    Push(text);
    // Backspace takes away the last letter, the "n", and must leave the two-byte letter whole.
    Push(Key(SDL_KEYDOWN, SDLK_BACKSPACE));
    Push(Key(SDL_KEYUP, SDLK_BACKSPACE));
    Turn();
    EXPECT_EQ(email->GetText(), "k\xC3\xB6l");

    Push(Key(SDL_KEYDOWN, SDLK_TAB));
    Push(Key(SDL_KEYUP, SDLK_TAB));
    Turn();
    ASSERT_TRUE(name->IsFocused());
    // Only the buffer is refilled; the event keeps its text input type from above.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "Ana");
    Push(text);
    Push(Key(SDL_KEYDOWN, SDLK_RETURN));
    Push(Key(SDL_KEYUP, SDLK_RETURN));
    Turn();
    Turn();
    EXPECT_EQ(submitted, "Ana");
    EXPECT_FALSE(name->IsFocused());
    // Enter submits and gives up the focus, and text input is switched off along with it.
    EXPECT_FALSE(SDL_IsTextInputActive());
}

// The system's clipboard, as the app's window puts it in place.
struct SdlClipboard : engine::Clipboard::Host {
    void SetText(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }
    std::string GetText() override {
        // SDL hands over a buffer that the caller must release with SDL_free, so the text is
        // copied first. A null result becomes an empty string.
        char* text = SDL_GetClipboardText();
        std::string copy = text ? text : "";
        SDL_free(text);
        return copy;
    }
};

TEST_F(WindowTest, TheEditingShortcutsSelectCopyCutAndPasteThroughTheSystemClipboard) {
    engine::Clipboard::SetHost(std::make_shared<SdlClipboard>());
    auto* email = engine::ui::Input(scene.Root(), "Email", "E-mail");
    engine::ui::Place(*email->GetObject()).Top(44, 100).Inset(24, 24);
    Turn();
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 100, 122));
    Push(Mouse(SDL_MOUSEBUTTONUP, 100, 122));
    // Queued right behind the click and handled in the same turn: events keep their order, so the
    // field has the focus before the letters arrive.
    Typed("ana@shop.id");
    Turn();
    ASSERT_TRUE(email->IsFocused());

    // Shift+Left selects, Ctrl+C copies, Ctrl+X cuts, Ctrl+V pastes.
    Stroke(SDLK_LEFT, KMOD_LSHIFT);
    Stroke(SDLK_LEFT, KMOD_LSHIFT);
    Stroke(SDLK_LEFT, KMOD_LSHIFT);
    Turn();
    EXPECT_EQ(email->SelectedText(), ".id");
    Stroke(SDLK_c, KMOD_LCTRL);
    Turn();
    EXPECT_EQ(engine::Clipboard::GetText(), ".id");
    Stroke(SDLK_LEFT); // to the start of the selection
    // The caret stands before ".id", so Shift+Home selects "ana@shop". The right-hand Shift and
    // Ctrl are used here, the left-hand ones above.
    Stroke(SDLK_HOME, KMOD_RSHIFT);
    Stroke(SDLK_x, KMOD_RCTRL);
    Turn();
    EXPECT_EQ(engine::Clipboard::GetText(), "ana@shop");
    EXPECT_EQ(email->GetText(), ".id");
    // Moves the caret behind the remaining ".id", so the paste gives ".idana@shop".
    Stroke(SDLK_END);
    Stroke(SDLK_v, KMOD_LCTRL);
    Turn();
    EXPECT_EQ(email->GetText(), ".idana@shop");
    Stroke(SDLK_a, KMOD_LCTRL);
    // Typing replaces the selection, so a lone "z" shows that the whole text was selected.
    Typed("z");
    Turn();
    EXPECT_EQ(email->GetText(), "z") << "Ctrl+A selects everything";
    // The clipboard and its host outlive the fixture, so both are reset for the tests that follow.
    SDL_SetClipboardText("");
    engine::Clipboard::SetHost(nullptr);
}

TEST_F(WindowTest, AClickPutsTheCaretBetweenTheLettersItLandsOn) {
    auto* name = engine::ui::Input(scene.Root(), "Name", "Name");
    engine::ui::Place(*name->GetObject()).Top(44, 100).Inset(24, 24);
    name->SetText("Kota Baru");
    // This turn lays the label out; Lines() is read below, and front() needs at least one line.
    Turn();
    const engine::Text& label = *name->TextComponent();
    // The gap behind "Kota" is the start of the line plus the width of those four letters,
    // measured with the label's own size and weight.
    float between = label.Lines().front().X + engine::text::MeasureWidth("Kota", label.FontSize(), label.Bold());
    // One pixel to the right falls on the near side of the space, so the closest gap is still the
    // one behind "Kota". The cast drops the fraction: 70.4 gives 71.
    Push(Mouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(between + 1), 122));
    Push(Mouse(SDL_MOUSEBUTTONUP, static_cast<int>(between + 1), 122));
    Typed("-");
    Turn();
    EXPECT_EQ(name->GetText(), "Kota- Baru") << "not at the end, where a click used to put it";
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 30, 122));
    Push(Mouse(SDL_MOUSEBUTTONUP, 30, 122));
    // Selects the "K" from the start of the text, and the typed "R" takes its place.
    Stroke(SDLK_RIGHT, KMOD_LSHIFT);
    Typed("R");
    Turn();
    EXPECT_EQ(name->GetText(), "Rota- Baru") << "a click left of the text: the start";
}

TEST_F(WindowTest, ShiftTabGoesBackAndSpaceAndEnterPressTheFocusedButton) {
    auto* first = engine::ui::Input(scene.Root(), "First", "First");
    engine::ui::Place(*first->GetObject()).Top(44, 100).Inset(24, 24);
    Turn();
    // The button was created before the input, yet it is the last stop: it stands lower on the
    // screen.
    Stroke(SDLK_TAB, KMOD_LSHIFT);
    Turn();
    EXPECT_EQ(engine::EventSystem::Of(scene).FocusedComponent(), button) << "from nothing, Shift+Tab goes to the last";
    EXPECT_TRUE(engine::EventSystem::Of(scene).FocusVisible());
    // Space, Enter and the keypad's Enter are queued together and must give one click each, three
    // in all.
    Stroke(SDLK_SPACE);
    Stroke(SDLK_RETURN);
    Stroke(SDLK_KP_ENTER);
    Turn();
    EXPECT_EQ(clicks, 3);
    Stroke(SDLK_TAB, KMOD_LSHIFT);
    Turn();
    EXPECT_TRUE(first->IsFocused());
    EXPECT_TRUE(SDL_IsTextInputActive());
    Stroke(SDLK_TAB);
    Turn();
    EXPECT_FALSE(SDL_IsTextInputActive()) << "a button takes no text";
}

TEST_F(WindowTest, DragAndWheelScrollAViewWhichCarriesOnAfterRelease) {
    // The fixture's button lies in the middle of the screen, on the path of the drag below.
    button->GetObject()->SetActive(false);
    auto* view = engine::ui::ScrollView(scene.Root(), "List", engine::ui::ScrollAxis::Vertical, 4);
    // Sixty rows of 40 px make at least 2400 px, far more than the 844 px screen, so the scrolling
    // below does not run into the end.
    for (int i = 0; i < 60; ++i) engine::ui::Element(*engine::ui::Button(*view->Content(), "Row", "Row " + std::to_string(i))->GetObject(), -1, 40);
    auto frame = [&] {
        // Tick takes no time step, so real time has to pass between turns for the drag to have a
        // speed and for the glide to move on.
        SDL_Delay(16);
        Turn();
    };
    frame();
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.mouseX = 195;
    wheel.wheel.mouseY = 400;
    // SDL reports a wheel step both as a whole number and as a float; the two are set alike. A
    // negative value turns the wheel towards the user.
    wheel.wheel.y = -1;
    wheel.wheel.preciseY = -1;
    Push(wheel);
    frame();
    EXPECT_FLOAT_EQ(view->ScrollOffset().y, view->ScrollSensitivity) << "one wheel step towards the bottom";

    Push(Mouse(SDL_MOUSEBUTTONDOWN, 195, 700));
    frame();
    // Ten moves of 40 px take the pointer from 700 up to 300, 400 px in all. The check for more
    // than 300 leaves room for movement spent before the drag takes hold.
    for (int y = 660; y >= 300; y -= 40) {
        Push(Mouse(SDL_MOUSEMOTION, 195, y));
        frame();
    }
    Push(Mouse(SDL_MOUSEBUTTONUP, 195, 300));
    frame();
    float released = view->ScrollOffset().y;
    EXPECT_GT(released, 300) << "the content followed the finger";
    // No more events are pushed, so any further scrolling comes from the speed at the release.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_GT(view->ScrollOffset().y, released + 20) << "and carried on after the release";
}

TEST(WindowScale, AMagnifiedWindowKeepsTheLogicalScreenAndMapsThePointer) {
    WindowOptions options;
    options.offscreen = true;
    options.uiScale = 2;
    std::string error;
    auto window = Window::Open(options, &error);
    ASSERT_TRUE(window) << error;
    engine::Scene scene;
    engine::EnsureUi(scene);
    Object* object = scene.Root().CreateChild("Button");
    // The button covers 100 to 150 on both axes, which is 200 to 300 in window pixels at scale 2.
    // A click at 240 taken as a logical position would miss it, so the count shows that the
    // pointer is mapped.
    object->Rect().SetFixed({0, 0}, {100, 100}, {50, 50});
    object->AddComponent<engine::Image>();
    int clicks = 0;
    object->AddComponent<engine::Button>()->OnClick.AddListener([&] { ++clicks; });
    EXPECT_TRUE(window->RunFrame(scene));
    EXPECT_FLOAT_EQ(scene.ScreenWidth(), 390);
    EXPECT_FLOAT_EQ(scene.ScreenHeight(), 844);
    EXPECT_FLOAT_EQ(window->Stats().pixelScale, 2);
    // (240, 240) in the window is (120, 120) on the screen: on the button.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = e.button.y = 240;
        SDL_PushEvent(&e);
    }
    EXPECT_TRUE(window->RunFrame(scene));
    EXPECT_EQ(clicks, 1);
}

TEST(WindowWithoutDisplay, OpensNothingAndSaysWhy) {
    // As on a machine without a desktop; the environment is put back afterwards.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        // The value is copied into a string before the variable is removed, as the pointer from
        // getenv may not outlast the change.
        if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
        ::unsetenv(name);
    }
    std::string error;
    auto window = Window::Open({}, &error);
    // Put back before the checks. Variables that were not set before are not in the list and stay
    // unset.
    for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
    EXPECT_FALSE(window);
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
}

TEST(SdlKeys, TheKeysTheUiUses) {
    EXPECT_EQ(KeyFor(SDLK_ESCAPE), engine::Key::Escape);
    EXPECT_EQ(KeyFor(SDLK_AC_BACK), engine::Key::Escape) << "the phone's back key";
    EXPECT_EQ(KeyFor(SDLK_KP_ENTER), engine::Key::Enter);
    EXPECT_EQ(KeyFor(SDLK_RETURN), engine::Key::Enter);
    EXPECT_EQ(KeyFor(SDLK_BACKSPACE), engine::Key::Backspace);
    EXPECT_EQ(KeyFor(SDLK_TAB), engine::Key::Tab);
    EXPECT_EQ(KeyFor(SDLK_UP), engine::Key::Up) << "lists move their highlight";
    EXPECT_EQ(KeyFor(SDLK_DOWN), engine::Key::Down);
    EXPECT_EQ(KeyFor(SDLK_PAGEUP), engine::Key::PageUp);
    EXPECT_EQ(KeyFor(SDLK_PAGEDOWN), engine::Key::PageDown);
    EXPECT_EQ(KeyFor(SDLK_SPACE), engine::Key::Space) << "presses the focused button";
    EXPECT_EQ(KeyFor(SDLK_a), std::nullopt) << "letters arrive as text input";
    // One row of the shortcut table: a key with its modifiers and the command expected; nullopt
    // means that the stroke is no command.
    struct Command {
        SDL_Keycode code;
        Uint16 modifiers;
        std::optional<engine::Key> key;
    };
    // Either Ctrl key or the GUI key makes a command, and an added Shift does not spoil it. Ctrl
    // with Alt must give none: some systems report AltGr that way, and typed characters would be
    // lost to shortcuts. A letter without a command, such as "b", gives none either.
    const Command commands[] = {
        {SDLK_a, KMOD_LCTRL, engine::Key::SelectAll}, {SDLK_c, KMOD_RCTRL, engine::Key::Copy},
        {SDLK_x, KMOD_LGUI, engine::Key::Cut},        {SDLK_v, KMOD_LCTRL | KMOD_LSHIFT, engine::Key::Paste},
        {SDLK_v, KMOD_NONE, std::nullopt},             {SDLK_c, KMOD_LCTRL | KMOD_LALT, std::nullopt},
        {SDLK_b, KMOD_LCTRL, std::nullopt},
    };
    for (const auto& c : commands) EXPECT_EQ(CommandFor(c.code, c.modifiers), c.key) << SDL_GetKeyName(c.code) << " " << c.modifiers;
}

} // namespace
} // namespace render

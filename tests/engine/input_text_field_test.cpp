/*
 * Drives an e-mail input and a password input through simulated clicks, typed text and key
 * presses, then checks their text, caret, selection, focus, on-screen keyboard and clipboard.
 * Events go to whichever field has the focus, so tests click or call Focus before typing, and run
 * frames before looking at the result. Some tests call the field itself, with TypeText or SetText,
 * which needs no focus. The listeners on the e-mail input fill three lists, and these show how
 * often and in what order it notified.
 */
#include "widgets_fixture.h"

#include "engine/input/Clipboard.h"
#include "engine/text/TextMeasure.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/WidgetText.h"

using namespace widgets_test;

namespace {

// GoogleTest builds a new fixture for each test, so the three lists start empty. They hold the
// e-mail input's events alone; the password input has no listeners here.
class TextInput : public UiTest {
protected:
    TextInput() {
        Object* form = ui::Panel(scene.Root(), "Form");
        email = ui::Input(*form, "EmailInputField", "Email", ContentType::EmailAddress);
        ui::Place(*email->GetObject()).Top(40, 100);
        password = ui::Input(*form, "PasswordInputField", "Password", ContentType::Password);
        ui::Place(*password->GetObject()).Top(40, 160);
        email->OnValueChanged.AddListener([this](std::string v) { changes.push_back(v); });
        email->OnEndEdit.AddListener([this](std::string v) { ended.push_back(v); });
        email->OnSubmit.AddListener([this](std::string v) { submitted.push_back(v); });
        Frames();
    }
    // Sends the whole string as one event, so an unfiltered "abc" adds a single entry to changes.
    // TypeText on the field notifies once per character instead.
    void Type(std::string text) {
        events.TextInput(std::move(text));
        Frames();
    }
    void Press(Key key) {
        events.PressKey(key);
        Frames();
    }
    InputField* email;
    InputField* password;
    std::vector<std::string> changes, ended, submitted;
};

} // namespace

TEST_F(TextInput, ClickFocusesAndTypingEditsAtTheCaret) {
    ClickAt(CenterOf(email->GetObject()));
    ASSERT_TRUE(email->IsFocused());
    EXPECT_TRUE(events.Keyboard().IsVisible());
    // The caret stands at 3 after "abc" and at 1 after two steps left, so X lands between a and b
    // and the caret moves to 2.
    Type("abc");
    Press(Key::Left);
    Press(Key::Left);
    Type("X");
    EXPECT_EQ(email->GetText(), "aXbc");
    // Backspace takes the X before the caret, then Delete takes the b after it, leaving "ac" with
    // the caret at 1.
    Press(Key::Backspace);
    Press(Key::Delete);
    EXPECT_EQ(email->GetText(), "ac");
    Press(Key::Home);
    Press(Key::Backspace); // nothing before the caret
    Press(Key::End);
    Type("@x.y");
    EXPECT_EQ(email->GetText(), "ac@x.y");
    EXPECT_EQ(email->CaretPosition(), 6);
    // One entry per edit that changed the text: caret moves and the Backspace at the start add
    // none.
    EXPECT_EQ(changes, (std::vector<std::string>{"abc", "aXbc", "abc", "ac", "ac@x.y"}));
    EXPECT_EQ(email->TextComponent()->GetText(), "ac@x.y");
    EXPECT_FALSE(email->Placeholder()->GetObject()->ActiveSelf());
    EXPECT_TRUE(ended.empty());
}

TEST_F(TextInput, TabMovesOnEnterSubmitsAndAClickElsewhereEndsTheEdit) {
    // Records changes of visibility, not the state in each frame, so a keyboard that stays up
    // while the focus moves adds nothing.
    std::vector<bool> keyboard;
    events.Keyboard().OnVisibilityChanged.AddListener([&](bool v) { keyboard.push_back(v); });
    ClickAt(CenterOf(email->GetObject()));
    Type("me@shop.id");
    Press(Key::Tab);
    EXPECT_TRUE(password->IsFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"me@shop.id"}));
    Type("secret");
    EXPECT_EQ(password->GetText(), "secret");
    EXPECT_EQ(password->DisplayText(), "******");
    EXPECT_EQ(WidgetText(*password->GetObject()), "******") << "a password is never shown";
    Press(Key::Tab);
    EXPECT_TRUE(email->IsFocused()) << "Tab wraps round to the first input";
    Press(Key::Enter);
    EXPECT_FALSE(email->IsFocused());
    EXPECT_EQ(submitted, (std::vector<std::string>{"me@shop.id"}));
    EXPECT_FALSE(events.Keyboard().IsVisible());

    ClickAt(CenterOf(email->GetObject()));
    ClickAt({200, 700}); // empty space
    EXPECT_FALSE(email->IsFocused());
    // Three edits of the e-mail input ended: by Tab, by Enter and by the click on empty space.
    // Enter therefore raises both OnSubmit and OnEndEdit.
    EXPECT_EQ(ended.size(), 3u);
    // The first true lasts through both Tabs up to Enter. A field handing the focus to the next
    // must not hide the keyboard in between, or extra entries would appear.
    EXPECT_EQ(keyboard, (std::vector<bool>{true, false, true, false}));
}

TEST_F(TextInput, ContentTypesFilterWhatIsTyped) {
    struct Case {
        ContentType type;
        const char* typed;
        const char* kept;
    };
    // Each text mixes characters its type keeps with ones it drops. A minus counts only at the
    // start, so "-12a-3" gives "-123"; a second point, a second @ and a dot after a dot are
    // dropped. Name raises the first letter of each word and drops a doubled blank, but the letter
    // after an apostrophe stays small. Standard drops the control byte and the newline, and keeps
    // the two bytes of the accented letter together.
    const Case cases[] = {
        {ContentType::Standard, "a b\x01\n\xC3\xA9", "a b\xC3\xA9"},
        {ContentType::IntegerNumber, "-12a-3", "-123"},
        {ContentType::DecimalNumber, "1.2.3", "1.23"},
        {ContentType::Pin, "12ab34", "1234"},
        {ContentType::Alphanumeric, "a-b_c1", "abc1"},
        {ContentType::EmailAddress, "a b@c@d..e", "ab@cd.e"},
        {ContentType::Name, "john  o'neil", "John O'neil"},
    };
    for (auto& c : cases) {
        auto* field = ui::Input(scene.Root(), "Field", "");
        field->SetContentType(c.type);
        field->TypeText(c.typed);
        EXPECT_EQ(field->GetText(), c.kept) << c.typed;
        // The same raw text set from code must pass the same filter and replace what was typed,
        // not add to it.
        field->SetText(c.typed);
        EXPECT_EQ(field->GetText(), c.kept) << "set from code: " << c.typed;
        Destroy(field->GetObject());
    }
}

TEST_F(TextInput, CharacterLimitAndNotifications) {
    // With the standard type the e-mail filter plays no part, so the limit alone decides what is
    // cut.
    email->SetContentType(ContentType::Standard);
    email->SetCharacterLimit(3);
    email->TypeText("abcdef");
    EXPECT_EQ(email->GetText(), "abc");
    EXPECT_EQ(changes, (std::vector<std::string>{"a", "ab", "abc"})) << "typing notifies once per accepted character";
    changes.clear();
    email->SetText("xyzw");
    EXPECT_EQ(email->GetText(), "xyz");
    // The text is "xyz" already, so setting it again must not notify; nor does the silent clearing
    // after it. That leaves one entry, from cutting "xyzw" to "xyz".
    email->SetText("xyz");
    email->SetTextWithoutNotify("");
    EXPECT_EQ(changes, (std::vector<std::string>{"xyz"}));
    EXPECT_TRUE(email->Placeholder()->GetObject()->ActiveSelf()) << "the placeholder shows while the text is empty";
    // Four emoji of four bytes each: three are kept, which is 12 bytes under a limit of 3.
    email->TypeText("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
    EXPECT_EQ(email->GetText(), "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80") << "the limit counts characters, not bytes";
}

TEST_F(TextInput, NonInteractableInputTakesNoFocusNorTyping) {
    email->SetInteractable(false);
    ClickAt(CenterOf(email->GetObject()));
    EXPECT_FALSE(email->IsFocused());
    Type("abc");
    EXPECT_EQ(email->GetText(), "");
    // Being non-interactable stops the user only; code can still set the text, and the content
    // filter still applies.
    email->SetText("from code");
    EXPECT_EQ(email->GetText(), "fromcode") << "an e-mail input refuses the blank";

    // Losing interactability while focused lets the focus go.
    password->Focus();
    ASSERT_TRUE(password->IsFocused());
    password->SetInteractable(false);
    Frames();
    EXPECT_FALSE(password->IsFocused());
    EXPECT_FALSE(events.Keyboard().IsVisible());
}

TEST_F(TextInput, BackKeyFirstClosesTheKeyboard) {
    email->Focus();
    // The focused input uses up this Escape to let go of the focus, so the game does not see a
    // back key press as well.
    Press(Key::Escape);
    EXPECT_FALSE(email->IsFocused());
    EXPECT_FALSE(events.BackKeyDown());
    Input::PressBackKey();
    // A single Tick instead of Frames, because the back key flags last one frame and would be gone
    // after several. Down and up are both reported in that same frame.
    scene.Tick(1.0 / 60);
    EXPECT_TRUE(Input::BackKeyDown());
    EXPECT_TRUE(Input::BackKeyUp());
    scene.Tick(1.0 / 60);
    EXPECT_FALSE(Input::BackKeyDown()) << "only during the frame after the press";
}

TEST_F(TextInput, ShiftWithTheCaretKeysSelectsAndTypingReplacesTheSelection) {
    const KeyModifiers shift{.Shift = true};
    struct Step {
        Key key;
        KeyModifiers modifiers;
    };
    // The anchor stays where the selection began and the end moves with the caret, so end may be
    // smaller than anchor. Equal values mean nothing is selected.
    struct Case {
        const char* name;
        int caret;
        std::vector<Step> steps;
        int anchor, end; // the selection afterwards
        const char* afterTyping;
    };
    // In "back over the anchor" the caret goes 5, 6, 5, 4, so the "o" before the anchor is
    // selected and X replaces it. A plain arrow only collapses the selection to its edge: with 5
    // to 7 selected, Left goes to 5 and not to 6.
    const Case cases[] = {
        {"shift+left twice", 5, {{Key::Left, shift}, {Key::Left, shift}}, 5, 3, "helX world"},
        {"shift+home", 5, {{Key::Home, shift}}, 5, 0, "X world"},
        {"shift+end from the start", 0, {{Key::End, shift}}, 0, 11, "X"},
        {"back over the anchor", 5, {{Key::Right, shift}, {Key::Left, shift}, {Key::Left, shift}}, 5, 4, "hellX world"},
        {"left ends a selection at its start", 5, {{Key::Right, shift}, {Key::Right, shift}, {Key::Left, {}}}, 5, 5, "helloX world"},
        {"right ends it at its end", 5, {{Key::Left, shift}, {Key::Left, shift}, {Key::Right, {}}}, 5, 5, "helloX world"},
        {"no selection past the end", 11, {{Key::Right, shift}}, 11, 11, "hello worldX"},
        {"select all", 3, {{Key::SelectAll, {}}}, 0, 11, "X"},
    };
    email->SetContentType(ContentType::Standard);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        email->Focus();
        email->SetText("hello world");
        email->SetCaretPosition(c.caret);
        for (const auto& step : c.steps) events.PressKey(step.key, step.modifiers);
        Frames();
        EXPECT_EQ(email->SelectionAnchor(), c.anchor);
        EXPECT_EQ(email->CaretPosition(), c.end);
        Type("X");
        EXPECT_EQ(email->GetText(), c.afterTyping);
        // Gives up the focus, so the next case starts by focusing the input anew.
        email->Blur();
    }
}

TEST_F(TextInput, CopyCutAndPasteGoThroughTheClipboardButAPasswordGivesNothingAway) {
    // A known text in the clipboard shows whether a later copy wrote to it.
    Clipboard::SetText("before");
    email->Focus();
    Type("ana@shop.id");
    Press(Key::Copy);
    EXPECT_EQ(Clipboard::GetText(), "before") << "nothing selected, nothing copied";
    events.PressKey(Key::Home);
    // Three steps right from the start select "ana". Copy leaves the selection standing, so the
    // Cut further down takes the same three characters.
    for (int i = 0; i < 3; ++i) events.PressKey(Key::Right, {.Shift = true});
    Press(Key::Copy);
    EXPECT_EQ(Clipboard::GetText(), "ana");
    Press(Key::Cut);
    EXPECT_EQ(email->GetText(), "@shop.id");
    EXPECT_EQ(Clipboard::GetText(), "ana");
    Press(Key::End);
    Clipboard::SetText("x y\nz");
    Press(Key::Paste);
    EXPECT_EQ(email->GetText(), "@shop.idxyz") << "pasted text is filtered as typed text is";

    password->Focus();
    Type("secret");
    Press(Key::SelectAll);
    Press(Key::Copy);
    Press(Key::Cut);
    // The clipboard still holds the text pasted before, and the refused Cut removed nothing from
    // the password.
    EXPECT_EQ(Clipboard::GetText(), "x y\nz");
    EXPECT_EQ(password->GetText(), "secret");
    Clipboard::SetText("pass");
    // Everything is still selected after the refused Copy and Cut, so "pass" replaces all of
    // "secret".
    Press(Key::Paste);
    EXPECT_EQ(password->GetText(), "pass") << "pasting into a password replaces the selection";
}

TEST_F(TextInput, AClickPutsTheCaretWhereItLands) {
    email->SetText("shop@dunmarel.id");
    Frames();
    const Text& label = *email->TextComponent();
    const float left = label.Lines().front().X;
    // Gives the x where a prefix of the text ends, measured with the label's own size and weight,
    // so the cases do not depend on fixed pixel positions.
    auto x = [&](const char* prefix) { return left + text::MeasureWidth(prefix, label.FontSize(), label.Bold()); };
    struct Case {
        float at;
        int caret;
    };
    const Case cases[] = {
        {x("shop") + 1, 4},        // just after "shop"
        {x("shop") - 1, 4},        // just before the end of "p": nearer its right edge
        {email->GetObject()->WorldRect().x + 1, 0}, // left of the text
        {x("shop@dunmarel.id") + 30, 16}, // right of it
    };
    float y = CenterOf(email->GetObject()).y;
    for (const auto& c : cases) {
        ClickAt({c.at, y});
        EXPECT_TRUE(email->IsFocused());
        EXPECT_EQ(email->CaretPosition(), c.caret) << c.at;
        EXPECT_FALSE(email->HasSelection());
    }
    // In the loop the input kept its focus from the second click on. Without it, one click must
    // both focus the input and put the caret at 2.
    email->Blur();
    ClickAt({x("sh") + 1, y});
    Type("X");
    EXPECT_EQ(email->GetText(), "shXop@dunmarel.id") << "a click on an input without the focus too";
}

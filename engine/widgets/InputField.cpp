/*
 * Filters, edits and displays one line of UTF-8 text, with the caret and the anchor counted in
 * code points, not bytes. Characters get into the text through Validate: the setters rebuild the
 * whole text in Filtered, while typing and pasting go through Insert at the caret. Edits then end
 * in Changed, which refreshes the label and placeholder before it runs any listener. The byte
 * offsets needed for cutting, measuring and drawing are worked out from the indices when asked
 * for, so each change of the text must leave both indices within Length().
 */
#include "engine/widgets/InputField.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/Clipboard.h"
#include "engine/input/EventSystem.h"
#include "engine/text/TextMeasure.h"
#include "engine/text/Utf8.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"

namespace engine {

namespace {

bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
// Letters beyond ASCII count as letters for names.
bool IsLetter(char32_t c) { return IsAsciiLetter(c) || c >= 0xC0; }
constexpr std::string_view EmailSpecials = "!#$%&'*+-/=?^_`{|}~";

// The character as this content type lets it in at position pos of text
// (code points), or 0 when it is refused.
char32_t Validate(ContentType type, const std::u32string& text, std::size_t pos, char32_t c) {
    if (c < 0x20 || c == 0x7F) return 0; // no control characters, no line breaks
    char32_t before = pos > 0 ? text[pos - 1] : 0;
    switch (type) {
    case ContentType::Standard:
    case ContentType::Autocorrected:
    case ContentType::Password: return c;
    case ContentType::Pin: return IsDigit(c) ? c : 0;
    case ContentType::IntegerNumber:
        // No digit may go in front of a leading minus: with "-5" and the caret at 0, a 3 is
        // refused.
        if (IsDigit(c)) return (pos == 0 && !text.empty() && text[0] == '-') ? 0 : c;
        if (c == '-' && pos == 0 && text.find('-') == std::u32string::npos) return c;
        return 0;
    case ContentType::DecimalNumber:
        if (IsDigit(c)) return (pos == 0 && !text.empty() && text[0] == '-') ? 0 : c;
        if (c == '-' && pos == 0 && text.find('-') == std::u32string::npos) return c;
        // A comma is stored as a point, so looking for '.' alone finds an earlier separator of
        // either kind: "1,5" becomes "1.5", and a second comma is refused.
        if ((c == '.' || c == ',') && text.find('.') == std::u32string::npos) return '.';
        return 0;
    case ContentType::Alphanumeric: return IsAsciiLetter(c) || IsDigit(c) ? c : 0;
    case ContentType::Name:
        if (IsLetter(c)) {
            // Names get a capital at each word start and small letters after it, so "aNNA" becomes
            // "Anna". Straight after an apostrophe the case stays as typed, which allows both
            // "O'Brien" and "D'or". Letters beyond ASCII pass unchanged.
            bool wordStart = pos == 0 || before == ' ';
            if (wordStart && c >= 'a' && c <= 'z') return c - 'a' + 'A';
            if (!wordStart && before != '\'' && c >= 'A' && c <= 'Z') return c - 'A' + 'a';
            return c;
        }
        // Looks at both neighbours, so a space put in the middle can't make a double one either; a
        // single space at the end is allowed, or the next word could not be typed.
        if (c == ' ' && pos > 0 && before != ' ' && (pos >= text.size() || text[pos] != ' ')) return c;
        if (c == '\'' && pos > 0 && before != ' ' && before != '\'' && text.find('\'') == std::u32string::npos) return c;
        return 0;
    case ContentType::EmailAddress:
        if (IsAsciiLetter(c) || IsDigit(c)) return c;
        if (c == '@') return text.find('@') == std::u32string::npos ? c : 0;
        // The cast keeps only the low byte, so the test against 0x80 is needed: U+0121 would
        // otherwise pass as '!' (0x21).
        if (EmailSpecials.find(static_cast<char>(c)) != std::string_view::npos && c < 0x80) return c;
        if (c == '.') {
            bool nextIsDot = pos < text.size() && text[pos] == '.';
            return before != '.' && !nextIsDot ? c : 0;
        }
        return 0;
    }
    return 0;
}

std::u32string Decode(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) out += utf8::Next(text, i);
    return out;
}

std::string Encode(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) utf8::Append(out, c);
    return out;
}

} // namespace

// --- text ------------------------------------------------------------------------------

std::string InputField::Filtered(std::string_view text) const {
    // Each character is judged against what has been accepted so far, not against the source text,
    // so the result is what typing it from the start would give: "12-3" as an integer becomes
    // "123". Refused characters don't count towards the limit.
    std::u32string out;
    for (char32_t c : Decode(text)) {
        if (_characterLimit > 0 && static_cast<int>(out.size()) >= _characterLimit) break;
        if (char32_t accepted = Validate(_contentType, out, out.size(), c)) out += accepted;
    }
    return Encode(out);
}

int InputField::Length() const { return static_cast<int>(utf8::Length(_text)); }

void InputField::SetText(std::string text) {
    std::string filtered = Filtered(text);
    // Compared after filtering, so setting "12a" on an integer input that holds "12" changes
    // nothing and runs no listener.
    if (filtered == _text) return;
    _text = std::move(filtered);
    // Needs the new text in place, since Length() reads _text; an index left beyond a shorter text
    // would break later edits.
    _caret = _anchor = std::min(_caret, Length());
    if (IsFocused()) _caret = _anchor = Length();
    Changed(true);
}

// Also the way a new content type or limit is applied to the text already there. Unlike SetText it
// leaves the caret where it was, if the text is still long enough, even with the focus.
void InputField::SetTextWithoutNotify(std::string text) {
    std::string filtered = Filtered(text);
    if (filtered == _text) return;
    _text = std::move(filtered);
    _caret = _anchor = std::min(_caret, Length());
    Changed(false);
}

// Typing "ab" over "x" runs OnValueChanged with "", "a" and "ab". A refused character changes
// nothing and so runs nothing.
void InputField::TypeText(std::string_view text) {
    if (!_text.empty()) {
        _text.clear();
        _caret = _anchor = 0;
        Changed(true);
    }
    _caret = _anchor = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        utf8::Next(text, i);
        Insert(text.substr(start, i - start));
    }
}

std::string InputField::DisplayText() const {
    if (!IsMasked()) return _text;
    // One single-byte asterisk per code point, which is what lets CaretByte and AnchorByte use the
    // index itself as the offset.
    return std::string(static_cast<std::size_t>(Length()), '*');
}

void InputField::Changed(bool notify) {
    RefreshLabel();
    if (notify) OnValueChanged.Invoke(_text);
}

void InputField::RefreshLabel() {
    if (auto* label = _label.Get()) label->SetText(DisplayText());
    if (auto* placeholder = _placeholder.Get()) {
        Object* object = placeholder->GetObject();
        // A placeholder on an object of its own is switched off with that object. On the input's
        // own object only the component may be switched, or the input would go inactive with it.
        if (object && object != GetObject()) object->SetActive(_text.empty());
        else placeholder->SetEnabled(_text.empty());
    }
    Touch();
}

void InputField::SetTextComponent(Text* label) {
    _label = label;
    RefreshLabel();
}

void InputField::SetPlaceholder(Text* placeholder) {
    _placeholder = placeholder;
    RefreshLabel();
}

void InputField::SetContentType(ContentType type) {
    _contentType = type;
    SetTextWithoutNotify(_text);
    // Still needed when the text passes the new filter unchanged, as SetTextWithoutNotify then
    // returns early: "1234" going from Standard to Pin must now show asterisks.
    RefreshLabel();
}

void InputField::SetCharacterLimit(int limit) {
    _characterLimit = std::max(0, limit);
    SetTextWithoutNotify(_text);
}

// --- editing -------------------------------------------------------------------------------

void InputField::EraseSelection() {
    // Doesn't notify; callers compare the text before and after, so that one edit gives one
    // notification. In "aéb" with only the é selected, indices 1 and 2 become bytes 1 and 3,
    // leaving "ab" and the caret at 1.
    if (!HasSelection()) return;
    int from = std::min(_anchor, _caret), to = std::max(_anchor, _caret);
    std::size_t a = utf8::OffsetOf(_text, static_cast<std::size_t>(from));
    std::size_t b = utf8::OffsetOf(_text, static_cast<std::size_t>(to));
    _text.erase(a, b - a);
    _caret = _anchor = from;
}

void InputField::Insert(std::string_view utf8Text) {
    // Taken before the selection goes, so replacing "a" with "a" counts as no change.
    std::string before = _text;
    EraseSelection();
    std::u32string text = Decode(_text);
    auto pos = static_cast<std::size_t>(_caret);
    for (char32_t c : Decode(utf8Text)) {
        // The selection is already gone here, so its room can be reused: with a limit of 4,
        // pasting "xyz" over the "bc" of "abcd" gives "axyd" with the caret at 3. If no character
        // is accepted, the selection is still deleted.
        if (_characterLimit > 0 && static_cast<int>(text.size()) >= _characterLimit) break;
        char32_t accepted = Validate(_contentType, text, pos, c);
        if (!accepted) continue;
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(pos), accepted);
        ++pos;
    }
    _text = Encode(text);
    _caret = _anchor = static_cast<int>(pos);
    if (_text != before) Changed(true);
    else Touch();
}

void InputField::OnTextInput(std::string_view utf8Text) {
    if (IsInteractable()) Insert(utf8Text);
}

void InputField::MoveCaret(int position, bool extend) {
    // Callers may pass one step too far; Left at the start asks for -1 and stays at 0.
    _caret = std::clamp(position, 0, Length());
    if (!extend) _anchor = _caret;
}

bool InputField::OnKey(Key key, KeyModifiers modifiers) {
    if (!IsInteractable()) return false;
    std::string before = _text;
    bool extend = modifiers.Shift;
    switch (key) {
    case Key::Backspace:
        // With nothing selected, the character before the caret is made the selection, so
        // EraseSelection does both jobs.
        if (!HasSelection() && _caret > 0) _anchor = _caret - 1;
        EraseSelection();
        break;
    case Key::Delete:
        if (!HasSelection() && _caret < Length()) _anchor = _caret + 1;
        EraseSelection();
        break;
    case Key::Left:
        // Without Shift an arrow key only collapses the selection to its edge on that side; it
        // doesn't step further.
        if (HasSelection() && !extend) MoveCaret(std::min(_anchor, _caret), false);
        else MoveCaret(_caret - 1, extend);
        break;
    case Key::Right:
        if (HasSelection() && !extend) MoveCaret(std::max(_anchor, _caret), false);
        else MoveCaret(_caret + 1, extend);
        break;
    case Key::Home: MoveCaret(0, extend); break;
    case Key::End: MoveCaret(Length(), extend); break;
    case Key::SelectAll: SelectAll(); return true;
    case Key::Copy:
        if (HasSelection() && !IsMasked()) Clipboard::SetText(SelectedText());
        return true;
    case Key::Cut:
        if (!HasSelection() || IsMasked()) return true;
        Clipboard::SetText(SelectedText());
        EraseSelection();
        break;
    case Key::Paste: {
        std::string pasted = Clipboard::GetText();
        // One line: breaks and tabs of the copied text become spaces.
        for (auto& c : pasted)
            if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        Insert(pasted);
        // Returns here because Insert has already notified; the shared ending below would do it a
        // second time.
        return true;
    }
    case Key::Enter:
        if (GetObject()) EventSystem::Of(GetScene()).ClearFocus(true);
        return true;
    case Key::Space: return true; // arrives as typed text
    default: return false;
    }
    // Reached by deletions, cuts and caret moves alike; only a real change of the text runs the
    // listeners.
    if (_text != before) Changed(true);
    else Touch();
    return true;
}

void InputField::SetCaretPosition(int position) {
    _caret = _anchor = std::clamp(position, 0, Length());
    Touch();
}

void InputField::SetSelection(int anchor, int caret) {
    // The anchor may lie after the caret, so code that needs a range takes the min and max of the
    // two.
    _anchor = std::clamp(anchor, 0, Length());
    _caret = std::clamp(caret, 0, Length());
    Touch();
}

void InputField::SelectAll() { SetSelection(0, Length()); }

std::string InputField::SelectedText() const {
    if (IsMasked() || !HasSelection()) return {};
    std::size_t a = utf8::OffsetOf(_text, static_cast<std::size_t>(std::min(_anchor, _caret)));
    std::size_t b = utf8::OffsetOf(_text, static_cast<std::size_t>(std::max(_anchor, _caret)));
    return _text.substr(a, b - a);
}

std::size_t InputField::CaretByte() const {
    return IsMasked() ? static_cast<std::size_t>(_caret) : utf8::OffsetOf(_text, static_cast<std::size_t>(_caret));
}

std::size_t InputField::AnchorByte() const {
    return IsMasked() ? static_cast<std::size_t>(_anchor) : utf8::OffsetOf(_text, static_cast<std::size_t>(_anchor));
}

// --- where the caret is drawn -----------------------------------------------------------------

namespace {
// A twelfth of the font size, but at least 1.5: size 24 gives 2, size 12 gives 1.5.
float CaretWidthOf(const Text& label) { return std::max(1.5f, label.FontSize() / 12); }
} // namespace

float InputField::TextShift(float extraWidth) const {
    const Text* label = _label.Get();
    if (!IsFocused() || !label || label->Wrap() || label->Lines().size() != 1 || !label->GetObject()) return 0;
    const auto& line = label->Lines().front();
    Rect box = label->GetObject()->WorldRect();
    std::string shown = DisplayText();
    float caretX = line.X + text::MeasureWidth(std::string_view(shown).substr(0, std::min(CaretByte(), shown.size())), label->FontSize(), label->Bold()) + extraWidth;
    // The amount by which the caret's right edge passes the box's: caret at 230, width 2 and box
    // ending at 200 give 32. A caret inside the box gives 0.
    return std::max(0.0f, caretX + CaretWidthOf(*label) - (box.x + box.width));
}

int InputField::CaretIndexAt(Vec2 point) const {
    const Text* label = _label.Get();
    if (!label || _text.empty() || label->Lines().empty()) return Length();
    // The label is drawn TextShift() further left than its line says, so the same shift is taken
    // off before comparing with the point.
    float x = label->Lines().front().X - TextShift();
    std::string shown = DisplayText();
    int index = 0;
    for (std::size_t i = 0; i < shown.size(); ++index) {
        std::size_t start = i;
        utf8::Next(shown, i);
        float width = text::MeasureWidth(std::string_view(shown).substr(start, i - start), label->FontSize(), label->Bold());
        // The middle of each character divides its two sides: for one from 100 to 110, a click at
        // 104 lands before it and one at 106 goes on to the next.
        if (point.x < x + width / 2) return index;
        x += width;
    }
    return index;
}

// --- focus ----------------------------------------------------------------------------------

void InputField::Blur() {
    if (!IsFocused() || !GetObject()) return;
    EventSystem::Of(GetScene()).ClearFocus(false);
}

void InputField::OnFocusGained() {
    Selectable::OnFocusGained();
    _caret = _anchor = Length();
}

void InputField::OnFocusLost(bool submitted) {
    Selectable::OnFocusLost(submitted);
    // Drops the selection before the listeners run. They then run in a fixed order: end of edit,
    // submit, and last the button, so its handlers find both already done.
    _anchor = _caret;
    OnEndEdit.Invoke(_text);
    if (!submitted) return;
    OnSubmit.Invoke(_text);
    if (auto* button = SubmitButton.Get()) button->Press();
}

void InputField::OnPointerClick(const PointerEvent& e) {
    if (!IsInteractable()) return;
    // Where it landed on the text as it was shown when pressed.
    int index = CaretIndexAt(e.Position);
    // The index has to be worked out before this, as the focus moves the caret to the end and can
    // shift the label; the clicked position is then set over that.
    Focus();
    if (IsFocused()) SetCaretPosition(index);
}

void InputField::Update() {
    // An input that stops being operable while it has the focus lets it go.
    if (IsFocused() && !IsInteractable()) Blur();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    Blur();
}

void InputField::OnDestroy() { Blur(); }

} // namespace engine

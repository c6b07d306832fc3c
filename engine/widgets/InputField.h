#pragma once
// A one-line text input. A click gives it the focus (and opens the on-screen
// keyboard) and puts the caret where it landed; typed text is filtered by the
// content type and the character limit; Backspace, Delete, Left, Right, Home
// and End edit as usual, with Shift they stretch the selection; select-all,
// copy, cut and paste go through the clipboard (a masked input gives nothing
// away to it). Enter submits (OnSubmit, then the SubmitButton is pressed), Tab
// moves on. Leaving it runs OnEndEdit.
//
// The label (a Text) shows DisplayText(): the text, or asterisks for
// passwords and PINs. The placeholder (another Text) is shown while the
// text is empty. Caret and selection are code-point indices into the text.

#include <string>

#include "engine/core/Ref.h"
#include "engine/events/ListenerList.h"
#include "engine/widgets/Selectable.h"

namespace engine {

class Button;
class Text;

enum class ContentType { Standard, Autocorrected, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password, Pin };

class InputField : public Selectable {
public:
    const char* Kind() const override { return "InputField"; }
    std::string DescribeValue() const override { return DisplayText(); }
    std::optional<std::string> ReadableText() const override { return DisplayText(); }

    const std::string& GetText() const { return _text; }
    // Replaces the text (filtered and limited); OnValueChanged runs when it changes.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    // Replaces the text as a person typing it would: the old text goes, then
    // each character is typed (each change runs OnValueChanged).
    void TypeText(std::string_view text);
    std::string DisplayText() const;

    Text* TextComponent() const { return _label.Get(); }
    void SetTextComponent(Text* label);
    Text* Placeholder() const { return _placeholder.Get(); }
    void SetPlaceholder(Text* placeholder);

    ContentType GetContentType() const { return _contentType; }
    void SetContentType(ContentType type);
    bool IsMasked() const { return _contentType == ContentType::Password || _contentType == ContentType::Pin; }
    // Most code points the text may hold; 0 means no limit.
    int CharacterLimit() const { return _characterLimit; }
    void SetCharacterLimit(int limit);

    ListenerList<std::string> OnValueChanged;
    ListenerList<std::string> OnEndEdit;
    ListenerList<std::string> OnSubmit;
    // Pressed when Enter submits the input (the form's main button).
    Ref<Button> SubmitButton;

    void Blur();

    int CaretPosition() const { return _caret; }
    void SetCaretPosition(int position);
    // The selection runs between the anchor and the caret.
    int SelectionAnchor() const { return _anchor; }
    bool HasSelection() const { return _anchor != _caret; }
    void SelectAll();
    void SetSelection(int anchor, int caret);
    // The selected text (empty for a masked input).
    std::string SelectedText() const;
    // Byte offsets into DisplayText(), for drawing the caret and selection.
    std::size_t CaretByte() const;
    std::size_t AnchorByte() const;
    // How far the label of the focused input, too wide for its box, is slid
    // left so that the caret, followed by extraWidth of text being composed,
    // stays in view (0 while not focused).
    float TextShift(float extraWidth = 0) const;
    // The caret position (code points) nearest to a point on the screen.
    int CaretIndexAt(Vec2 point) const;

    // --- events ---
    void OnPointerClick(const PointerEvent&) override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    bool TakesText() const override { return true; }
    void OnFocusGained() override;
    void OnFocusLost(bool submitted) override;
    void OnTextInput(std::string_view utf8) override;
    bool OnKey(Key key, KeyModifiers modifiers) override;

private:
    // The text filtered by the content type and cut at the limit.
    std::string Filtered(std::string_view text) const;
    // Inserts at the caret (replacing the selection), filtering each character.
    void Insert(std::string_view utf8);
    void EraseSelection();
    // Moves the caret; with extend the anchor stays (the selection grows).
    void MoveCaret(int position, bool extend);
    void Changed(bool notify);
    void RefreshLabel();
    int Length() const;

    std::string _text;
    Ref<Text> _label, _placeholder;
    ContentType _contentType = ContentType::Standard;
    int _characterLimit = 0;
    int _caret = 0, _anchor = 0;
};

} // namespace engine

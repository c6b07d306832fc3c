#pragma once
// A one-line text input. A click gives it the focus (and opens the on-screen
// keyboard); typed text is filtered by the content type and the character
// limit; Backspace, Delete, Left, Right, Home and End edit as usual; Enter
// submits, Tab moves to the next input. Leaving it runs OnEndEdit.
//
// The label (a Text) shows DisplayText(): the text, or asterisks for
// passwords and PINs. The placeholder (another Text) is shown while the
// text is empty. Caret and selection are code-point indices into the text.

#include <string>

#include "engine/core/Ref.h"
#include "engine/events/ListenerList.h"
#include "engine/input/FocusTarget.h"
#include "engine/widgets/Selectable.h"

namespace engine {

class Text;

enum class ContentType { Standard, Autocorrected, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password, Pin };

class InputField : public Selectable, public FocusTarget {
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

    bool IsFocused() const;
    void Focus();
    void Blur();

    int CaretPosition() const { return _caret; }
    void SetCaretPosition(int position);
    // The selection runs between the anchor and the caret.
    int SelectionAnchor() const { return _anchor; }
    bool HasSelection() const { return _anchor != _caret; }
    void SelectAll();
    // Byte offsets into DisplayText(), for drawing the caret and selection.
    std::size_t CaretByte() const;
    std::size_t AnchorByte() const;

    // --- events ---
    void OnPointerClick(const PointerEvent&) override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    Component* FocusComponent() override { return this; }
    bool CanFocus() const override;
    void OnFocusGained() override;
    void OnFocusLost(bool submitted) override;
    void OnTextInput(std::string_view utf8) override;
    void OnKey(Key key) override;

private:
    // The text filtered by the content type and cut at the limit.
    std::string Filtered(std::string_view text) const;
    // Inserts at the caret (replacing the selection), filtering each character.
    void Insert(std::string_view utf8);
    void EraseSelection();
    void Changed(bool notify);
    void RefreshLabel();
    int Length() const;

    std::string _text;
    Ref<Text> _label, _placeholder;
    ContentType _contentType = ContentType::Standard;
    int _characterLimit = 0;
    int _caret = 0, _anchor = 0;
    bool _focused = false;
};

} // namespace engine

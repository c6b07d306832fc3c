#pragma once
// A drop-down: options of text and picture, the chosen one (Value) shown by a
// caption text and caption image. A click opens the list of options above
// everything else (under the scene root, behind it a full-screen blocker that
// closes it); choosing an option sets the value and closes the list. The back
// key closes an open list too.
//
// With the focus, Up and Down choose the previous or next option; Enter or
// Space opens the list, where Up, Down, Home and End move the highlight (the
// chosen option's colour), Enter or Space choose the highlighted option and
// Tab closes the list and moves on.
//
// OnValueChanged runs only when the value really changes; setting the value it
// already has, or any value while there are no options, runs nothing.
// ClearOptions puts the value back on 0 without running it.

#include <string>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/core/Ref.h"
#include "engine/events/ListenerList.h"
#include "engine/widgets/Color.h"
#include "engine/widgets/Selectable.h"

namespace engine {

class Image;
class Text;

struct DropdownOption {
    std::string Text;
    Sprite Image;
};

class Dropdown : public Selectable {
public:
    const char* Kind() const override { return "Dropdown"; }
    std::string DescribeValue() const override;
    std::optional<std::string> ReadableText() const override;

    const std::vector<DropdownOption>& Options() const { return _options; }
    void AddOptions(const std::vector<DropdownOption>& options);
    void AddOptions(const std::vector<std::string>& texts);
    void AddOption(std::string text, Sprite image = nullptr);
    void ClearOptions();

    int Value() const { return _value; }
    void SetValue(int value);
    void SetValueWithoutNotify(int value);
    // Shows the chosen option in the caption (after options were changed in place).
    void RefreshShownValue();

    Text* CaptionText() const { return _captionText.Get(); }
    void SetCaptionText(Text* text);
    Image* CaptionImage() const { return _captionImage.Get(); }
    void SetCaptionImage(Image* image);

    ListenerList<int> OnValueChanged;

    // --- the list ---
    bool IsExpanded() const { return static_cast<bool>(_list); }
    void Show();
    void Hide();
    // The open list's root object ("Dropdown List"), nothing while closed.
    Object* ListObject() const { return _list.Get(); }
    // The shadow under the open list ("Dropdown Shadow"); nothing while closed
    // or when ListShadowColor is clear.
    Object* ShadowObject() const { return _shadow.Get(); }
    // The option the keys are on in the open list (-1 while closed).
    int Highlighted() const { return IsExpanded() ? _highlight : -1; }

    // How the list looks.
    float ItemHeight = 44;
    float MaxListHeight = 320;
    float ItemFontSize = 16;
    Color ListColor{1, 1, 1, 1};
    Color ItemTextColor{0.1f, 0.1f, 0.1f, 1};
    Color SelectedItemColor{0.85f, 0.9f, 1, 1};
    // A line round the open list and a shadow below it; clear: none.
    Color ListBorderColor{0, 0, 0, 0};
    Color ListShadowColor{0, 0, 0, 0};

    void OnPointerClick(const PointerEvent&) override;
    bool Activate() override;
    bool TakesKeysWhenCovered() const override { return IsExpanded(); }
    bool OnKey(Key key, KeyModifiers modifiers) override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Set(int value, bool notify);
    void Choose(int index);
    void Highlight(int index);
    std::vector<DropdownOption> _options;
    int _value = 0;
    Ref<Text> _captionText;
    Ref<Image> _captionImage;
    void AddBorder(Object& list);
    void AddShadow(Object& root, const Rect& listRect);
    Ref<Object> _list, _blocker, _listContent, _shadow;
    int _highlight = -1;
};

} // namespace engine

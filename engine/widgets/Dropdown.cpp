#include "engine/widgets/Dropdown.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/EventSystem.h"
#include "engine/layout/ContentSizeFitter.h"
#include "engine/layout/LayoutElement.h"
#include "engine/layout/LayoutGroup.h"
#include "engine/layout/LayoutSystem.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/ScrollRect.h"
#include "engine/widgets/Text.h"

namespace engine {

std::string Dropdown::DescribeValue() const {
    return "#" + std::to_string(_value) + " " + ReadableText().value_or("");
}

std::optional<std::string> Dropdown::ReadableText() const {
    // An assigned caption wins over the option, so text set on it directly is what gets reported.
    if (auto* caption = _captionText.Get()) return caption->GetText();
    if (_value >= 0 && _value < static_cast<int>(_options.size())) return _options[static_cast<std::size_t>(_value)].Text;
    return std::string();
}

void Dropdown::AddOptions(const std::vector<DropdownOption>& options) {
    _options.insert(_options.end(), options.begin(), options.end());
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (auto& text : texts) _options.push_back({text, nullptr});
    RefreshShownValue();
}

void Dropdown::AddOption(std::string text, Sprite image) {
    _options.push_back({std::move(text), std::move(image)});
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    _options.clear();
    _value = 0;
    RefreshShownValue();
}

void Dropdown::SetValue(int value) { Set(value, true); }
void Dropdown::SetValueWithoutNotify(int value) { Set(value, false); }

// Both comparisons are needed: the first skips the work for an unchanged value, the second catches
// one that clamping brings back. With three options and value 2, Set(7) clamps to 2 and runs
// nothing.
void Dropdown::Set(int value, bool notify) {
    if (_options.empty() || value == _value) return;
    value = std::clamp(value, 0, static_cast<int>(_options.size()) - 1);
    if (value == _value) return;
    _value = value;
    // The caption is refreshed before the listeners run, so they already see the new text.
    RefreshShownValue();
    if (notify) OnValueChanged.Invoke(_value);
}

void Dropdown::RefreshShownValue() {
    const DropdownOption* shown = _value >= 0 && _value < static_cast<int>(_options.size()) ? &_options[static_cast<std::size_t>(_value)] : nullptr;
    if (auto* caption = _captionText.Get()) caption->SetText(shown ? shown->Text : std::string());
    if (auto* image = _captionImage.Get()) {
        image->SetSprite(shown ? shown->Image : nullptr);
        // An image without a sprite would draw as a plain coloured rectangle, so it is switched
        // off instead.
        image->SetEnabled(shown && shown->Image);
    }
    Touch();
}

void Dropdown::SetCaptionText(Text* text) {
    _captionText = text;
    RefreshShownValue();
}

void Dropdown::SetCaptionImage(Image* image) {
    _captionImage = image;
    RefreshShownValue();
}

// --- the list ---------------------------------------------------------------------------------

void Dropdown::OnPointerClick(const PointerEvent&) {
    if (!IsInteractable()) return;
    if (IsExpanded()) Hide();
    else Show();
}

void Dropdown::Show() {
    if (IsExpanded() || !GetObject() || !IsActive() || _options.empty()) return;
    Scene& scene = GetScene();
    Object& root = scene.Root();
    layout::UpdateIfDirty(scene);
    Rect at = GetObject()->WorldRect();

    Object* blocker = root.CreateChild("Blocker");
    blocker->AddComponent<Image>()->SetColor(Color::Clear());
    blocker->AddComponent<Button>()->OnClick.AddListener(this, [this] { Hide(); });
    _blocker = blocker;

    // Below the drop-down when it fits there, else above it.
    float height = std::min(MaxListHeight, ItemHeight * static_cast<float>(_options.size()));
    float below = scene.ScreenHeight() - (at.y + at.height);
    float top = (below >= height || below >= at.y) ? at.y + at.height : at.y - height;
    height = std::min(height, std::max(below, at.y));

    if (ListShadowColor.a > 0) AddShadow(root, {at.x, top, at.width, height});
    Object* list = root.CreateChild("Dropdown List");
    list->Rect().SetFixed({0, 0}, {at.x, top}, {at.width, height});
    list->AddComponent<Image>()->SetColor(ListColor);
    list->AddComponent<RectMask>();
    auto* scroll = list->AddComponent<ScrollRect>();
    Object* content = list->CreateChild("Content");
    content->Rect().SetAnchorMin({0, 0});
    content->Rect().SetAnchorMax({1, 0});
    content->Rect().SetPivot({0.5f, 0});
    auto* group = content->AddComponent<VerticalLayoutGroup>();
    group->SetChildForceExpand(true, false);
    content->AddComponent<ContentSizeFitter>()->SetFit(ContentSizeFitter::FitMode::Unconstrained, ContentSizeFitter::FitMode::PreferredSize);
    scroll->SetContent(content);

    for (std::size_t i = 0; i < _options.size(); ++i) {
        const DropdownOption& option = _options[i];
        Object* item = content->CreateChild("Item " + std::to_string(i) + ": " + option.Text);
        item->AddComponent<LayoutElement>()->SetPreferredSize(-1, ItemHeight);
        item->AddComponent<Image>()->SetColor(static_cast<int>(i) == _value ? SelectedItemColor : ListColor);
        int index = static_cast<int>(i);
        auto* button = item->AddComponent<Button>();
        button->TabStop = false; // the keys move the highlight instead
        button->OnClick.AddListener(this, [this, index] { Choose(index); });
        float textLeft = 12;
        if (option.Image) {
            Object* picture = item->CreateChild("Item Image");
            picture->Rect().SetFixed({0, 0.5f}, {8, 0}, {ItemHeight - 12, ItemHeight - 12});
            auto* image = picture->AddComponent<Image>(option.Image);
            image->SetPreserveAspect(true);
            image->RaycastTarget = false;
            textLeft = ItemHeight + 4;
        }
        Object* label = item->CreateChild("Item Label");
        label->Rect().StretchToParent();
        label->Rect().SetOffsetMin({textLeft, 0});
        label->Rect().SetOffsetMax({-8, 0});
        auto* text = label->AddComponent<Text>(option.Text, ItemFontSize);
        text->SetColor(ItemTextColor);
        text->SetAlignment(HorizontalAlign::Left, VerticalAlign::Middle);
        text->SetWrap(false);
        text->SetOverflow(TextOverflow::Ellipsis);
    }
    if (ListBorderColor.a > 0) AddBorder(*list);
    _list = list;
    _listContent = content;
    _highlight = _value;
    // Show the chosen option: scroll so that it is in view.
    if (_options.size() > 1) {
        float contentHeight = ItemHeight * static_cast<float>(_options.size());
        float range = std::max(0.0f, contentHeight - height);
        if (range > 0) scroll->SetVerticalNormalizedPosition(1 - std::clamp(ItemHeight * static_cast<float>(_value) / range, 0.0f, 1.0f));
    }
    EventSystem::Of(scene).AddBackKeyConsumer(this, [this] {
        Hide();
        return true;
    });
    Touch();
}

void Dropdown::AddBorder(Object& list) {
    // Four lines drawn over the rows (after them), so scrolling never hides them.
    const struct {
        const char* name;
        Vec2 anchorMin, anchorMax, offsetMin, offsetMax;
    } sides[] = {
        {"Border Top", {0, 0}, {1, 0}, {0, 0}, {0, 1}},
        {"Border Bottom", {0, 1}, {1, 1}, {0, -1}, {0, 0}},
        {"Border Left", {0, 0}, {0, 1}, {0, 0}, {1, 0}},
        {"Border Right", {1, 0}, {1, 1}, {-1, 0}, {0, 0}},
    };
    for (const auto& side : sides) {
        Object* line = list.CreateChild(side.name);
        line->Rect().SetAnchors(side.anchorMin, side.anchorMax);
        line->Rect().SetOffsets(side.offsetMin, side.offsetMax);
        auto* image = line->AddComponent<Image>();
        image->SetColor(ListBorderColor);
        image->RaycastTarget = false;
    }
}

void Dropdown::AddShadow(Object& root, const Rect& listRect) {
    // Two soft layers a little below the list: a wide faint one and a close darker one.
    Object* shadow = root.CreateChild("Dropdown Shadow");
    shadow->Rect().SetFixed({0, 0}, {listRect.x, listRect.y}, {listRect.width, listRect.height});
    const struct {
        float spread, drop, alpha;
    } layers[] = {{3, 4, 0.35f}, {1, 2, 0.5f}};
    for (const auto& layer : layers) {
        Object* part = shadow->CreateChild("Shadow Layer");
        part->Rect().StretchToParent();
        part->Rect().SetOffsets({-layer.spread, -layer.spread + layer.drop}, {layer.spread, layer.spread + layer.drop});
        auto* image = part->AddComponent<Image>();
        image->SetColor(ListShadowColor.WithAlpha(ListShadowColor.a * layer.alpha));
        image->SetCornerRadius(layer.spread + 2);
        image->RaycastTarget = false;
    }
    _shadow = shadow;
}

void Dropdown::Hide() {
    bool wasOpen = _list || _blocker;
    if (auto* list = _list.Get()) Destroy(list);
    if (auto* blocker = _blocker.Get()) Destroy(blocker);
    if (auto* shadow = _shadow.Get()) Destroy(shadow);
    _shadow = nullptr;
    _list = nullptr;
    _blocker = nullptr;
    _listContent = nullptr;
    _highlight = -1;
    if (wasOpen && GetObject()) {
        EventSystem::Of(GetScene()).RemoveBackKeyConsumer(this);
        Touch();
    }
}

void Dropdown::Choose(int index) {
    Hide();
    // The focus comes back from the list to the drop-down.
    if (GetObject() && CanFocus()) EventSystem::Of(GetScene()).SetFocus(this, EventSystem::Of(GetScene()).FocusVisible());
    SetValue(index);
}

bool Dropdown::Activate() {
    if (!IsExpanded()) Show();
    else if (_highlight >= 0) Choose(_highlight);
    return true;
}

bool Dropdown::OnKey(Key key, KeyModifiers modifiers) {
    if (!IsInteractable()) return false;
    int last = static_cast<int>(_options.size()) - 1;
    if (!IsExpanded()) {
        if (key == Key::Up || key == Key::Down) {
            SetValue(std::clamp(_value + (key == Key::Down ? 1 : -1), 0, std::max(0, last)));
            return true;
        }
        return Selectable::OnKey(key, modifiers);
    }
    switch (key) {
    case Key::Up: Highlight(_highlight - 1); return true;
    case Key::Down: Highlight(_highlight + 1); return true;
    case Key::Home: Highlight(0); return true;
    case Key::End: Highlight(last); return true;
    case Key::Tab: Hide(); return false; // and the focus moves on
    default: return Selectable::OnKey(key, modifiers);
    }
}

void Dropdown::Highlight(int index) {
    Object* content = _listContent.Get();
    if (!content || _options.empty()) return;
    _highlight = std::clamp(index, 0, static_cast<int>(_options.size()) - 1);
    auto& items = content->Children();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (auto* image = items[i]->GetComponent<Image>()) image->SetColor(static_cast<int>(i) == _highlight ? SelectedItemColor : ListColor);
    // Keep the highlighted row in view.
    auto* scroll = _list ? _list->GetComponent<ScrollRect>() : nullptr;
    if (!scroll) return;
    layout::UpdateIfDirty(GetScene());
    float range = scroll->ScrollRange().y;
    if (range <= 0) return;
    float view = _list->WorldRect().height;
    float top = ItemHeight * static_cast<float>(_highlight), offset = scroll->ScrollOffset().y;
    offset = std::clamp(offset, top + ItemHeight - view, top);
    scroll->SetVerticalNormalizedPosition(1 - std::clamp(offset / range, 0.0f, 1.0f));
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // The list hangs under the scene root, not under this object, so it would stay on screen if it
    // were not closed here.
    Hide();
}

void Dropdown::OnDestroy() { Hide(); }

} // namespace engine

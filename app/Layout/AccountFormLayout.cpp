/*
 * Stacks form rows downward from a running cursor, _y, which starts at the given top. Each row is
 * created under the root, placed at the cursor, and then the cursor moves on through Grow, which
 * also keeps the root's preferred height in step. The order of calls is therefore the order on the
 * screen. Input and MainButton also share _lastInput, which ties an input to the button that
 * submits it.
 */
#include "app/Layout/AccountFormLayout.h"

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Theme.h"
#include "engine/layout/LayoutElement.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace account_layout {

namespace {
constexpr float kSideInset = 28;
constexpr float kRowHeight = 48;
constexpr float kRowGap = 12;
constexpr float kBottomMargin = 24;
} // namespace

// Grow(0) gives the root its first preferred height, top plus the bottom margin, before there are
// any rows.
Form::Form(engine::Object& root, float top) : _root(root), _height(engine::ui::Element(root, -1, -1)), _y(top) {
    engine::ui::ScrollItself(root);
    Grow(0);
}

// The margin goes into the height only, never into the cursor, so it does not pile up: a cursor at
// 100 grown by 60 stands at 160 and the height becomes 184.
void Form::Grow(float height) {
    _y += height;
    _height->SetPreferredSize(-1, _y + kBottomMargin);
}

void Form::Space(float height) { Grow(height); }

// The object takes the cursor's old value as its top, so Grow has to come after the placing. A row
// 48 high moves the cursor by 60, gap included.
engine::Object& Form::Row(engine::Object& object, float height) {
    engine::ui::Place(object).Top(height, _y).Inset(kSideInset, kSideInset);
    engine::ui::MaxWidth(object, Theme::Current().Size("FormMaxWidth", 440));
    Grow(height + kRowGap);
    return object;
}

// Does not go through Row, so it has neither the side inset nor the width cap, and no row gap
// follows: size 26 takes 40 in height.
engine::Text* Form::Title(const std::string& text, float size) {
    auto* box = kit::Box(_root, "Title", {0, 0}, {1, 0}, {0, _y}, {0, _y + size + 14});
    Grow(size + 14);
    return kit::Label(*box, "Text", text, size, "Primary", engine::HorizontalAlign::Center, true);
}

engine::Text* Form::Greeting(const std::string& text) {
    auto* box = kit::Box(_root, "Greeting", {0, 0}, {1, 0}, {0, _y}, {0, _y + 24});
    // The line is 24 high and two row gaps follow it, so the cursor moves by 48.
    Grow(24 + 2 * kRowGap);
    return kit::Label(*box, "Text", text, 15, "MutedText");
}

engine::InputField* Form::Input(std::string name, std::string placeholder, engine::ContentType type) {
    const auto& theme = Theme::Current();
    auto* input = engine::ui::Input(_root, std::move(name), std::move(placeholder), type);
    Row(*input->GetObject(), kRowHeight);
    if (auto* background = input->GetObject()->GetComponent<engine::Image>()) {
        background->SetColor(theme.Color("Surface"));
        background->SetCornerRadius(theme.Size("ButtonRadius", 10));
    }
    input->Placeholder()->SetColor(theme.Color("Placeholder"));
    input->TextComponent()->SetColor(theme.Color("Text"));
    // A later Input replaces this one, so MainButton finds the nearest input above it.
    _lastInput = input;
    return input;
}

engine::Dropdown* Form::Dropdown(std::string name, const std::vector<std::string>& options) {
    const auto& theme = Theme::Current();
    auto* dropdown = engine::ui::Dropdown(_root, std::move(name));
    Row(*dropdown->GetObject(), kRowHeight);
    kit::StyleDropdownList(*dropdown);
    if (auto* background = dropdown->GetObject()->GetComponent<engine::Image>()) {
        background->SetColor(theme.Color("Surface"));
        background->SetCornerRadius(theme.Size("ButtonRadius", 10));
    }
    dropdown->AddOptions(options);
    // The options must be in the list before the first one is selected and shown.
    dropdown->SetValueWithoutNotify(0);
    dropdown->RefreshShownValue();
    return dropdown;
}

engine::Text* Form::ErrorLine(std::string name) {
    auto* box = _root.CreateChild(std::move(name));
    Row(*box, 40);
    auto* label = box->AddComponent<engine::Text>();
    label->SetFontSize(14);
    label->SetColor(Theme::Current().Color("Error"));
    label->SetAlignment(engine::HorizontalAlign::Center, engine::VerticalAlign::Middle);
    return label;
}

engine::Button* Form::MainButton(std::string name, std::string label) {
    auto* button = kit::TextButton(_root, std::move(name), std::move(label), "Primary", "OnPrimary");
    Row(*button->GetObject(), kRowHeight);
    // The first main button after an input wins: an input that already has a SubmitButton keeps
    // it, and without an input above nothing is tied.
    if (auto* input = _lastInput.Get(); input && !input->SubmitButton) input->SubmitButton = button;
    return button;
}

engine::Button* Form::SecondButton(std::string name, std::string label) {
    auto* button = kit::TextButton(_root, std::move(name), std::move(label), "Surface", "Primary");
    Row(*button->GetObject(), kRowHeight);
    return button;
}

engine::Button* Form::LinkButton(std::string name, std::string label) {
    auto* button = engine::ui::Button(_root, std::move(name), std::move(label), 15);
    Row(*button->GetObject(), 32);
    if (auto* background = button->GetObject()->GetComponent<engine::Image>()) background->SetColor(engine::Color::Clear());
    if (auto* text = button->GetObject()->Find("Text"))
        if (auto* caption = text->GetComponent<engine::Text>()) caption->SetColor(Theme::Current().Color("Primary"));
    return button;
}

} // namespace account_layout

/*
 * Fills a dialog card with texts and lays it out around the screen's centre. Fill sets the texts
 * and then calls Place, which measures them for the current screen width; Update calls Place again
 * once that width differs from the one last used. Until the first Fill the remembered width is
 * negative and Update does nothing. Presses leave through OnButton as the button's index.
 */
#include "app/Items/DialogCard.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/text/TextMeasure.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"

namespace {

// Object names are path segments: a label with a slash would name a path.
std::string ObjectNameOf(const std::string& label) {
    std::string name = label;
    std::replace(name.begin(), name.end(), '/', '-');
    return name.empty() ? "Button" : name;
}

// Height of the text once wrapped to the width: the number of lines times the line height. Empty
// text takes no room; other text counts as one line at least.
float TextHeight(const engine::Text& text, float width) {
    if (text.GetText().empty()) return 0;
    auto lines = engine::text::BreakLines(text.GetText(), text.FontSize(), text.Bold(), width);
    return static_cast<float>(std::max<std::size_t>(lines.size(), 1)) * text.LineHeight();
}

} // namespace

void DialogCard::Awake() {
    // The index is captured by value, so each listener reports its own button. Buttons has to be
    // wired before Awake, as one added later gets no listener here.
    for (int i = 0; i < static_cast<int>(Buttons.size()); ++i)
        if (auto* button = Buttons[i].Get()) button->OnClick.AddListener([this, i] { OnButton.Invoke(i); });
}

void DialogCard::Fill(const std::string& title, const std::string& message, std::span<const std::string> labels) {
    if (auto* text = TitleText.Get()) text->SetText(title);
    if (auto* text = MessageText.Get()) text->SetText(message);
    for (std::size_t i = 0; i < Buttons.size(); ++i) {
        auto* button = Buttons[i].Get();
        if (!button) continue;
        std::string label = i < labels.size() ? labels[i] : "";
        button->GetObject()->SetName(ObjectNameOf(label));
        if (auto* text = button->GetObject()->Find("Text"); text)
            if (auto* widget = text->GetComponent<engine::Text>()) widget->SetText(label);
    }
    Place();
}

void DialogCard::Update() {
    if (_placedForWidth >= 0 && GetScene().ScreenWidth() != _placedForWidth) Place();
}

void DialogCard::Place() {
    auto* title = TitleText.Get();
    auto* message = MessageText.Get();
    _placedForWidth = GetScene().ScreenWidth();
    // With the default sizes a screen 300 wide gives 300 - 48 = 252, a wide one stops at 320, and
    // a very narrow one stays at 120 even if the margins are lost.
    float width = std::min(MaxWidth, std::max(120.0f, _placedForWidth - 2 * Margin));
    float inner = width - 2 * Padding;
    float titleHeight = title ? TextHeight(*title, inner) : 0;
    float messageHeight = message ? TextHeight(*message, inner) : 0;
    // Two buttons need 2 * 40 + 8 = 88; the inner max keeps the unsigned subtraction from wrapping
    // round when there are no buttons.
    float buttonsHeight = static_cast<float>(Buttons.size()) * ButtonHeight + static_cast<float>(std::max<std::size_t>(Buttons.size(), 1) - 1) * 8;
    float height = Padding + titleHeight + Gap + messageHeight + Gap + buttonsHeight + Padding;

    // Everything is placed from the screen's centre, the card's top at -height/2.
    float top = -height / 2;
    auto place = [&](engine::Object* o, float y, float h) {
        o->Rect().SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        o->Rect().SetOffsets({-inner / 2, y}, {inner / 2, y + h});
    };
    if (auto* card = Card.Get()) {
        card->Rect().SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        card->Rect().SetOffsets({-width / 2, top}, {width / 2, top + height});
    }
    float y = top + Padding;
    if (title) place(title->GetObject(), y, titleHeight);
    y += titleHeight + Gap;
    if (message) place(message->GetObject(), y, messageHeight);
    y += messageHeight + Gap;
    for (auto& ref : Buttons) {
        if (auto* button = ref.Get()) place(button->GetObject(), y, ButtonHeight);
        // Moves on for a missing button too, since buttonsHeight has counted its slot.
        y += ButtonHeight + 8;
    }
}

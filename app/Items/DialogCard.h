#pragma once
// A dialog as the customer sees it: a cover that dims and blocks the screen,
// a card in the middle with a title, a message and one or more buttons
// stacked at its foot. The card grows with the message's lines and follows
// the window's width. Each button
// is named after its label, so a script can click "Ok" by name.

#include <span>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/events/ListenerList.h"

namespace engine {
class Button;
class Object;
class Text;
} // namespace engine

class DialogCard : public engine::Behaviour {
public:
    // Wired by the template.
    engine::Ref<engine::Object> Card;
    engine::Ref<engine::Text> TitleText;
    engine::Ref<engine::Text> MessageText;
    std::vector<engine::Ref<engine::Button>> Buttons;
    float MaxWidth = 320;
    float Margin = 24;  // from the screen's sides
    float Padding = 20; // inside the card
    float Gap = 12;
    float ButtonHeight = 40;

    // The index of the pressed button.
    engine::ListenerList<int> OnButton;

    void Awake() override;
    // Sets the texts and the labels (as many as there are buttons; missing
    // ones stay empty) and places everything for the message's height.
    void Fill(const std::string& title, const std::string& message, std::span<const std::string> labels);
    // A window resized under an open dialog: the card is placed for the new width.
    void Update() override;

private:
    void Place();
    float _placedForWidth = -1;
};

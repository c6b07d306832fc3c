#pragma once
// One step's page of a multi-step screen, with its marker in the step header.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/widgets/Color.h"

namespace engine {
class Image;
class Text;
} // namespace engine

class ITabBase {
public:
    virtual ~ITabBase() = default;
    virtual void SetColor(engine::Color color) = 0;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
};

class TabBase : public engine::Behaviour, public ITabBase {
public:
    engine::Ref<engine::Image> TabImage; // must be set
    engine::Ref<engine::Image> TabHand;  // may be empty
    // Marks the step whose page is shown (a ring round its marker); may be
    // empty. Shown by Activate, hidden by Deactivate and SetColor.
    engine::Ref<engine::Object> TabCurrent;
    // The marker's label (may be empty): SetColor gives it whichever of the
    // two colours reads on the marker's new colour.
    engine::Ref<engine::Text> TabLabel;
    engine::Color LabelOnLight{0.17f, 0.14f, 0.13f, 1};
    engine::Color LabelOnDark{1, 1, 1, 1};

    // Colours the markers and hides the page.
    void SetColor(engine::Color color) override;
    void Activate() override;
    void Deactivate() override;
};

#pragma once
// One step's page of a multi-step screen, with its marker in the step header.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/widgets/Color.h"

namespace engine {
class Image;
}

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

    // Colours the markers and hides the page.
    void SetColor(engine::Color color) override;
    void Activate() override;
    void Deactivate() override;
};

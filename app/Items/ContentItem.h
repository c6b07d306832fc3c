#pragma once
// The behaviour of a home tile: its picture, its title, and what a tap does.
// The tile template binds its button to InteractEvent.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/events/ListenerList.h"

namespace engine {
class Image;
class Text;
} // namespace engine

class ContentItem : public engine::Behaviour {
public:
    engine::ListenerList<> OnContentInteracted;
    engine::Ref<engine::Image> IconImage;
    engine::Ref<engine::Text> TitleText;

    void InteractEvent() { OnContentInteracted.Invoke(); }
};

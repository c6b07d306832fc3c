#pragma once
// Sizes its own object to the min or preferred size of its content (a layout
// group's children, a text), keeping the pivot in place.

#include "engine/core/Component.h"

namespace engine {

class ContentSizeFitter : public Component {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };

    FitMode HorizontalFit() const { return _fit[0]; }
    FitMode VerticalFit() const { return _fit[1]; }
    FitMode Fit(int axis) const { return _fit[axis]; }
    void SetFit(FitMode horizontal, FitMode vertical);

private:
    FitMode _fit[2] = {FitMode::Unconstrained, FitMode::Unconstrained};
};

} // namespace engine

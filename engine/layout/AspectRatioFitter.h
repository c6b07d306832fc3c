#pragma once
// Keeps its object at one width-to-height ratio: the width sets the height,
// the height sets the width, or the largest (smallest) rect of that ratio
// that fits inside (covers) the parent, placed by its pivot (centred by
// default; a pivot of (0.5, 0) keeps the tops together).

#include "engine/core/Component.h"

namespace engine {

class AspectRatioFitter : public Component {
public:
    enum class AspectMode { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };

    AspectMode Mode() const { return _mode; }
    void SetMode(AspectMode mode);
    float AspectRatio() const { return _ratio; }
    void SetAspectRatio(float ratio);

private:
    AspectMode _mode = AspectMode::None;
    float _ratio = 1;
};

} // namespace engine

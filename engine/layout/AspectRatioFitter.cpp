#include "engine/layout/AspectRatioFitter.h"

#include <cmath>

#include "engine/core/Object.h"

namespace engine {

void AspectRatioFitter::SetMode(AspectMode mode) {
    _mode = mode;
    if (GetObject()) GetObject()->MarkLayoutDirty();
}

void AspectRatioFitter::SetAspectRatio(float ratio) {
    // A picture without pixels gives 0 or NaN; keep the object square rather than collapse it.
    _ratio = (ratio > 0 && std::isfinite(ratio)) ? ratio : 1.0f;
    if (GetObject()) GetObject()->MarkLayoutDirty();
}

} // namespace engine

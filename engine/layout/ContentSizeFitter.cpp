/*
 * Stores one fit mode per axis and marks an attached object's layout dirty.
 */
#include "engine/layout/ContentSizeFitter.h"

#include "engine/core/Object.h"

namespace engine {

void ContentSizeFitter::SetFit(FitMode horizontal, FitMode vertical) {
    _fit[0] = horizontal;
    _fit[1] = vertical;
    if (GetObject()) GetObject()->MarkLayoutDirty();
}

} // namespace engine

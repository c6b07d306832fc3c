#pragma once
// One active object as the layout pass sees it. Sizes are gathered bottom-up
// (min, preferred, flexible per axis); placements are handed top-down by the
// parent's layout group, relative to the top-left of the parent's rect.

namespace engine {

class Object;

struct LayoutNode {
    Object* object = nullptr;
    float min[2] = {0, 0};
    float preferred[2] = {0, 0};
    float flexible[2] = {0, 0};
    // The size the object has on its own (anchors, offsets, its fitter), used
    // by groups that do not control their children's sizes.
    float ownSize[2] = {0, 0};
    bool placed[2] = {false, false};
    float placedPosition[2] = {0, 0};
    float placedSize[2] = {0, 0};

    void Place(int axis, float position, float size) {
        placed[axis] = true;
        placedPosition[axis] = position;
        placedSize[axis] = size;
    }
};

} // namespace engine

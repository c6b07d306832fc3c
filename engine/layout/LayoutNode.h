#pragma once
// One active object as the layout pass sees it. Sizes are gathered bottom-up
// (min, preferred, flexible per axis); placements are handed top-down by the
// parent's layout group, relative to the top-left of the parent's rect.

namespace engine {

class Object;

struct LayoutNode {
    Object* Target = nullptr;
    float Min[2] = {0, 0};
    float Preferred[2] = {0, 0};
    float Flexible[2] = {0, 0};
    // The size the object has on its own (anchors, offsets, its fitter), used
    // by groups that do not control their children's sizes.
    float OwnSize[2] = {0, 0};
    bool Placed[2] = {false, false};
    float PlacedPosition[2] = {0, 0};
    float PlacedSize[2] = {0, 0};

    void Place(int axis, float position, float size) {
        Placed[axis] = true;
        PlacedPosition[axis] = position;
        PlacedSize[axis] = size;
    }
};

} // namespace engine

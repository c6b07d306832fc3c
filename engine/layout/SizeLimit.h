#pragma once
// Keeps its object's rect no larger than a maximum size: a wider (taller)
// rect than that, from the anchors or from the parent's layout group, shrinks
// to the maximum around the point Alignment marks (the middle by default), so
// content keeps a readable width and sits centred on a wide window.

#include "engine/core/Component.h"
#include "engine/core/RectTransform.h"

namespace engine {

class SizeLimit : public Component {
public:
    // Negative: no limit on that axis.
    float MaxWidth() const { return _max[0]; }
    float MaxHeight() const { return _max[1]; }
    float Max(int axis) const { return _max[axis]; }
    void SetMaxSize(float width, float height);
    // Where the shrunk rect sits inside the larger one: 0 left (top), 1 right (bottom).
    Vec2 Alignment() const { return _alignment; }
    void SetAlignment(Vec2 alignment);

    // The start and size on the axis once limited (start and size as resolved).
    void Apply(int axis, float& start, float& size) const;

private:
    void Dirty();
    float _max[2] = {-1, -1};
    Vec2 _alignment{0.5f, 0.5f};
};

} // namespace engine

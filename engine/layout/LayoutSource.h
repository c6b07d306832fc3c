#pragma once
// What a component tells the layout pass about the size its object wants on
// one axis (0 = horizontal, 1 = vertical). Texts and images implement it; a
// LayoutElement on the same object overrides it.

namespace engine {

class LayoutSource {
public:
    virtual ~LayoutSource() = default;
    virtual float MinSize(int /*axis*/) const { return 0; }
    virtual float PreferredSize(int axis) const = 0;
    // Negative: takes no share of spare space.
    virtual float FlexibleSize(int /*axis*/) const { return -1; }
};

} // namespace engine

#pragma once
// Overrides the sizes its object reports to layout groups, or takes the object
// out of its parent's group (IgnoreLayout). A negative value leaves that size
// to the object's own widgets.

#include "engine/core/Component.h"

namespace engine {

class LayoutElement : public Component {
public:
    bool IgnoreLayout() const { return _ignoreLayout; }
    void SetIgnoreLayout(bool value);
    float MinWidth() const { return _min[0]; }
    float MinHeight() const { return _min[1]; }
    float PreferredWidth() const { return _preferred[0]; }
    float PreferredHeight() const { return _preferred[1]; }
    float FlexibleWidth() const { return _flexible[0]; }
    float FlexibleHeight() const { return _flexible[1]; }
    void SetMinSize(float width, float height);
    void SetPreferredSize(float width, float height);
    void SetFlexibleSize(float width, float height);
    float Min(int axis) const { return _min[axis]; }
    float Preferred(int axis) const { return _preferred[axis]; }
    float Flexible(int axis) const { return _flexible[axis]; }

private:
    void Dirty();
    bool _ignoreLayout = false;
    float _min[2] = {-1, -1};
    float _preferred[2] = {-1, -1};
    float _flexible[2] = {-1, -1};
};

} // namespace engine

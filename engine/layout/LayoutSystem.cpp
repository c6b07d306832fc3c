#include "engine/layout/LayoutSystem.h"

#include <vector>

#include "engine/core/Scene.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/layout/ContentPlacer.h"
#include "engine/layout/ContentSizeFitter.h"
#include "engine/layout/LayoutElement.h"
#include "engine/layout/LayoutGroup.h"
#include "engine/layout/LayoutSource.h"
#include "engine/widgets/ComponentCast.h"
#include "engine/widgets/SceneLocal.h"
#include "engine/widgets/Widget.h"

namespace engine::layout {

namespace {

struct Node : LayoutNode {
    int parent = -1;
    int end = 0; // one past the last node of the subtree
    LayoutGroup* group = nullptr;
    const LayoutElement* element = nullptr;
    const LayoutSource* source = nullptr;
    const ContentSizeFitter* fitter = nullptr;
    const AspectRatioFitter* aspect = nullptr;
    ContentPlacer* contentOf = nullptr; // the scroll view this node is the content of
    bool ignoreLayout = false;
};

float& Along(Rect& r, int axis, bool size) { return axis == 0 ? (size ? r.width : r.x) : (size ? r.height : r.y); }
float Along(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

class LayoutPass {
public:
    explicit LayoutPass(Scene& scene) : _scene(scene) {}

    void Run() {
        ++passes;
        _nodes.clear();
        _placers.clear();
        _scene.Root().Rect().worldRect = {0, 0, _scene.ScreenWidth(), _scene.ScreenHeight()};
        Build(&_scene.Root(), -1);
        for (int axis = 0; axis < 2; ++axis) {
            BottomUp(axis);
            TopDown(axis, 0, static_cast<int>(_nodes.size()));
        }
        _scene.ClearLayoutDirty();
    }

    Scene& scene() { return _scene; }
    long long passes = 0;

private:
    void Build(Object* object, int parent) {
        int index = static_cast<int>(_nodes.size());
        _nodes.emplace_back();
        Node& node = _nodes.back();
        node.object = object;
        node.parent = parent;
        for (auto& component : object->Components()) {
            Component* c = component.get();
            if (auto* widget = ComponentCast<Widget>(c); widget && !widget->IsEnabled()) continue;
            if (!node.group) node.group = ComponentCast<LayoutGroup>(c);
            if (!node.element) node.element = ComponentCast<const LayoutElement>(c);
            if (!node.source) node.source = ComponentCast<const LayoutSource>(c);
            if (!node.fitter) node.fitter = ComponentCast<const ContentSizeFitter>(c);
            if (!node.aspect) node.aspect = ComponentCast<const AspectRatioFitter>(c);
            if (auto* placer = ComponentCast<ContentPlacer>(c); placer && placer->PlacedContent() && placer->PlacementViewport())
                _placers.emplace_back(placer->PlacedContent(), placer);
        }
        node.ignoreLayout = node.element && node.element->IgnoreLayout();
        if (node.aspect && node.aspect->Mode() == AspectRatioFitter::AspectMode::None) node.aspect = nullptr;
        for (auto& [content, placer] : _placers)
            if (content == object) node.contentOf = placer;
        for (auto& child : object->Children())
            if (child->ActiveSelf() && !child->IsDestroyed()) Build(child.get(), index);
        _nodes[static_cast<std::size_t>(index)].end = static_cast<int>(_nodes.size());
    }

    void CollectChildren(int index) {
        _children.clear();
        int end = _nodes[static_cast<std::size_t>(index)].end;
        for (int j = index + 1; j < end; j = _nodes[static_cast<std::size_t>(j)].end)
            if (!_nodes[static_cast<std::size_t>(j)].ignoreLayout) _children.push_back(&_nodes[static_cast<std::size_t>(j)]);
    }

    void BottomUp(int axis) {
        for (int i = static_cast<int>(_nodes.size()) - 1; i >= 0; --i) {
            Node& node = _nodes[static_cast<std::size_t>(i)];
            float min = 0, preferred = 0, flexible = -1;
            if (node.group) {
                CollectChildren(i);
                node.group->CalculateAxis(axis, _children, min, preferred, flexible);
            } else if (node.source) {
                min = node.source->MinSize(axis);
                preferred = node.source->PreferredSize(axis);
                flexible = node.source->FlexibleSize(axis);
            }
            if (node.element) {
                if (node.element->Min(axis) >= 0) min = node.element->Min(axis);
                if (node.element->Preferred(axis) >= 0) preferred = node.element->Preferred(axis);
                if (node.element->Flexible(axis) >= 0) flexible = node.element->Flexible(axis);
            }
            node.min[axis] = min;
            node.preferred[axis] = std::max(preferred, min);
            node.flexible[axis] = flexible;
            auto fit = node.fitter ? node.fitter->Fit(axis) : ContentSizeFitter::FitMode::Unconstrained;
            if (fit == ContentSizeFitter::FitMode::MinSize) node.ownSize[axis] = min;
            else if (fit == ContentSizeFitter::FitMode::PreferredSize) node.ownSize[axis] = node.preferred[axis];
            else node.ownSize[axis] = Along(node.object->Rect().SizeDelta(), axis);
        }
    }

    void TopDown(int axis, int from, int to) {
        for (int i = from; i < to; ++i) {
            if (i > 0) Resolve(i, axis);
            if (axis == 1 && _nodes[static_cast<std::size_t>(i)].aspect) ApplyAspect(i);
            Arrange(i, axis);
        }
    }

    void Resolve(int index, int axis) {
        Node& node = _nodes[static_cast<std::size_t>(index)];
        Rect& parent = _nodes[static_cast<std::size_t>(node.parent)].object->Rect().worldRect;
        RectTransform& rt = node.object->Rect();
        float parentStart = Along(parent, axis, false), parentSize = Along(parent, axis, true);
        float start, size;
        if (node.placed[axis]) {
            start = parentStart + node.placedPosition[axis];
            size = node.placedSize[axis];
        } else {
            start = parentStart + parentSize * Along(rt.anchorMin, axis) + Along(rt.offsetMin, axis);
            float end = parentStart + parentSize * Along(rt.anchorMax, axis) + Along(rt.offsetMax, axis);
            size = end - start;
            if (node.fitter && node.fitter->Fit(axis) != ContentSizeFitter::FitMode::Unconstrained) {
                float wanted = node.ownSize[axis];
                start += (size - wanted) * Along(rt.pivot, axis);
                size = wanted;
            }
        }
        if (node.contentOf) node.contentOf->PlaceContent(axis, start, size, node.contentOf->PlacementViewport()->Rect().worldRect);
        Along(rt.worldRect, axis, false) = start;
        Along(rt.worldRect, axis, true) = size;
    }

    void Arrange(int index, int axis) {
        Node& node = _nodes[static_cast<std::size_t>(index)];
        if (!node.group) return;
        CollectChildren(index);
        node.group->ArrangeAxis(axis, node.object->Rect().worldRect, _children);
    }

    void ApplyAspect(int index) {
        using Mode = AspectRatioFitter::AspectMode;
        Node& node = _nodes[static_cast<std::size_t>(index)];
        float ratio = node.aspect->AspectRatio();
        RectTransform& rt = node.object->Rect();
        Rect& r = rt.worldRect;
        bool widthChanged = false;
        switch (node.aspect->Mode()) {
        case Mode::None: break;
        case Mode::WidthControlsHeight: {
            float height = r.width / ratio;
            r.y += (r.height - height) * rt.pivot.y;
            r.height = height;
            break;
        }
        case Mode::HeightControlsWidth: {
            float width = r.height * ratio;
            r.x += (r.width - width) * rt.pivot.x;
            r.width = width;
            widthChanged = true;
            break;
        }
        case Mode::FitInParent:
        case Mode::EnvelopeParent: {
            const Rect& p = _nodes[static_cast<std::size_t>(node.parent)].object->Rect().worldRect;
            if (p.height <= 0) break;
            bool fit = node.aspect->Mode() == Mode::FitInParent;
            float width, height;
            if ((p.width / p.height > ratio) == fit) {
                height = p.height;
                width = height * ratio;
            } else {
                width = p.width;
                height = width / ratio;
            }
            r = {p.x + (p.width - width) / 2, p.y + (p.height - height) / 2, width, height};
            widthChanged = true;
            break;
        }
        }
        if (widthChanged) {
            Arrange(index, 0);
            TopDown(0, index + 1, node.end);
        }
    }

    Scene& _scene;
    std::vector<Node> _nodes;
    std::vector<LayoutNode*> _children;
    std::vector<std::pair<Object*, ContentPlacer*>> _placers;
};

LayoutPass& PassOf(Scene& scene) {
    return SceneLocal<LayoutPass>(scene, [](Scene& s, const std::shared_ptr<LayoutPass>& pass) {
        s.AddHook(FrameStage::Layout, [pass] {
            if (pass->scene().LayoutDirty()) pass->Run();
        });
    });
}

} // namespace

void EnsureLayoutSystem(Scene& scene) { PassOf(scene); }

void UpdateNow(Scene& scene) { PassOf(scene).Run(); }

void UpdateIfDirty(Scene& scene) {
    auto& pass = PassOf(scene);
    if (scene.LayoutDirty()) pass.Run();
}

long long PassCount(Scene& scene) { return PassOf(scene).passes; }

} // namespace engine::layout

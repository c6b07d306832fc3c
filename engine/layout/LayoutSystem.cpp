/*
 * Turns the layout changes a scene has gathered into final rects. Each changed object is traced up
 * to the object where layout must restart, and that subtree is flattened into an array with
 * parents before children. For each axis, sizes are then gathered from the end of the array to its
 * start and rects are set from start to end; the horizontal axis finishes before the vertical one
 * begins, so heights can depend on widths. Contents that only scrolled get a new translation
 * instead, unless their resting place changed. The node, child and placer lists are buffers shared
 * by the steps of one pass.
 */
#include "engine/layout/LayoutSystem.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/layout/ContentPlacer.h"
#include "engine/layout/ContentSizeFitter.h"
#include "engine/layout/LayoutElement.h"
#include "engine/layout/LayoutGroup.h"
#include "engine/layout/LayoutSource.h"
#include "engine/layout/SizeLimit.h"
#include "engine/widgets/ComponentCast.h"
#include "engine/widgets/SceneLocal.h"
#include "engine/widgets/Widget.h"

namespace engine::layout {

namespace {

// Nodes lie in the order Build visits them, so a subtree is the unbroken range from its node up to
// end. The component pointers are borrowed and are collected afresh by each LayOut.
struct Node : LayoutNode {
    int parent = -1;
    int end = 0; // one past the last node of the subtree
    LayoutGroup* group = nullptr;
    const LayoutElement* element = nullptr;
    const LayoutSource* source = nullptr;
    const ContentSizeFitter* fitter = nullptr;
    const AspectRatioFitter* aspect = nullptr;
    const SizeLimit* limit = nullptr;
    ContentPlacer* contentOf = nullptr; // the scroll view this node is the content of
    bool ignoreLayout = false;
};

float& Along(Rect& r, int axis, bool size) { return axis == 0 ? (size ? r.width : r.x) : (size ? r.height : r.y); }
float Along(const Rect& r, int axis, bool size) { return axis == 0 ? (size ? r.width : r.x) : (size ? r.height : r.y); }
float Along(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// The layout group of an object, if it has one.
LayoutGroup* GroupOf(const Object& object) {
    for (auto& component : object.Components())
        if (auto* group = ComponentCast<LayoutGroup>(component.get())) return group;
    return nullptr;
}

bool IgnoresLayout(const Object& object) {
    // The first LayoutElement decides, even when it says false and another follows.
    for (auto& component : object.Components())
        if (auto* element = ComponentCast<const LayoutElement>(component.get())) return element->IgnoreLayout();
    return false;
}

// Whether the parent's layout group places this object.
bool ArrangedByParent(const Object& object) {
    return object.Parent() && GroupOf(*object.Parent()) && !IgnoresLayout(object);
}

// The nearest ancestor (or the object) whose own rect does not follow from
// the object's sizes: the layout climbs through groups that size or place
// children by their sizes, and stops below a group that does not.
Object& LayoutRootOf(Object& changed) {
    Object* object = &changed;
    while (Object* parent = object->Parent()) {
        // A text in a vertical group inside another vertical group climbs to the outer group's
        // object, or higher if that is arranged too. A child of a grid stops at itself, since
        // cells of one size do not react to it.
        if (!ArrangedByParent(*object) || !GroupOf(*parent)->UsesChildSizes()) break;
        object = parent;
    }
    return *object;
}

int Depth(const Object& object) {
    int depth = 0;
    for (const Object* o = object.Parent(); o; o = o->Parent()) ++depth;
    return depth;
}

const SizeLimit* LimitOf(const Object& object) {
    for (auto& component : object.Components())
        if (auto* limit = ComponentCast<const SizeLimit>(component.get())) return limit;
    return nullptr;
}

// The rect a scroll view that scrolls itself shows its content in: where its
// anchors (and its size limit) put it, before it grows to its content.
Rect RestingRect(const Object& object, const Rect& parent) {
    // Follows the same steps as Resolve does before its fitter, so PlaceAgain hands the placer the
    // same kind of viewport as a full layout.
    Rect r = object.Rect().Resolve(parent);
    if (const SizeLimit* limit = LimitOf(object)) {
        limit->Apply(0, r.x, r.width);
        limit->Apply(1, r.y, r.height);
    }
    return r;
}

// The scroll view that places this content, from the content (a scroll view
// may scroll itself) and its ancestors.
ContentPlacer* PlacerOf(const Object& content) {
    for (const Object* o = &content; o; o = o->Parent())
        for (auto& component : o->Components()) {
            // A disabled widget does not place contents; CollectPlacers applies the same test.
            if (auto* widget = ComponentCast<Widget>(component.get()); widget && !widget->IsEnabled()) continue;
            if (auto* placer = ComponentCast<ContentPlacer>(component.get());
                placer && placer->PlacedContent() == &content && placer->PlacementViewport())
                return placer;
        }
    return nullptr;
}

class LayoutPass {
public:
    explicit LayoutPass(Scene& scene) : _scene(scene) {}

    // Lays out again the subtrees of the layout roots of what changed, then
    // places the contents that only scrolled.
    void Run() {
        ++passes;
        stats = {};
        std::vector<Object*> laidOut;
        // Full layouts come first, so that the scrolled contents below are measured against fresh
        // viewport rects.
        for (Object* root : LayoutRoots(_scene.TakeLayoutChanges())) {
            LayOut(*root);
            laidOut.push_back(root);
        }
        std::unordered_set<const Object*> placed;
        for (auto& moved : _scene.TakeMovedContents()) {
            Object* content = moved.Get();
            // The insert also drops repeats, so a content reported several times is placed once.
            if (!content || content->IsDestroyed() || !content->ActiveInHierarchy() || !placed.insert(content).second) continue;
            bool inLaidOut = false;
            // Resolve has already asked the placer about contents below a root laid out in this
            // run, so placing them again would be wasted work.
            for (Object* root : laidOut) inLaidOut = inLaidOut || content == root || content->IsDescendantOf(root);
            if (inLaidOut) continue;
            // The placer wants another resting start or size, which a translation cannot express,
            // so the content's layout root is laid out in full. It joins the list so that later
            // contents inside it are skipped.
            if (!PlaceAgain(*content)) {
                Object& root = LayoutRootOf(*content);
                LayOut(root);
                laidOut.push_back(&root);
            }
        }
    }

    void RunAll() {
        // The scene's root has no parent to climb to, so marking it makes the whole tree one
        // layout root, whatever else has changed.
        _scene.Root().MarkLayoutDirty();
        Run();
    }

    Scene& scene() { return _scene; }
    long long passes = 0;
    PassStats stats;

private:
    // The roots of the changed objects that are shown, each once, none inside another.
    static std::vector<Object*> LayoutRoots(const std::vector<Ref<Object>>& changes) {
        std::vector<std::pair<int, Object*>> candidates;
        for (auto& changed : changes) {
            Object* object = changed.Get();
            if (!object || object->IsDestroyed() || !object->ActiveInHierarchy()) continue;
            Object& root = LayoutRootOf(*object);
            candidates.emplace_back(Depth(root), &root);
        }
        // Shallow roots come first, so an ancestor is already chosen when its descendants are
        // tested.
        std::sort(candidates.begin(), candidates.end());
        std::unordered_set<const Object*> chosen;
        std::vector<Object*> roots;
        for (auto& [depth, root] : candidates) {
            bool covered = false;
            // The walk starts at the candidate itself, which also removes duplicates. With a panel
            // at depth 1 and a label inside it at depth 3, only the panel is kept.
            for (const Object* o = root; o && !covered; o = o->Parent()) covered = chosen.contains(o);
            if (covered) continue;
            chosen.insert(root);
            roots.push_back(root);
        }
        return roots;
    }

    void LayOut(Object& root) {
        _nodes.clear();
        _placers.clear();
        // Build collects placers from the root downwards only, but a scroll view above the root
        // may have its content inside the subtree.
        for (const Object* o = root.Parent(); o; o = o->Parent()) CollectPlacers(*o);
        // The top object has no parent rect to resolve against, so it takes the screen as its
        // rect.
        if (!root.Parent()) root.Rect().SetLaidOutRect({0, 0, _scene.ScreenWidth(), _scene.ScreenHeight()});
        // A root its parent's group places keeps that place: the group does not depend on it.
        _resolveRoot = root.Parent() && !ArrangedByParent(root);
        Build(&root, -1);
        stats.NodesLaidOut += _nodes.size();
        // Both directions finish for the width before heights are gathered: a grid, for one,
        // counts its rows from the width its object was just given.
        for (int axis = 0; axis < 2; ++axis) {
            BottomUp(axis);
            TopDown(axis, 0, static_cast<int>(_nodes.size()));
        }
    }

    // Places a content that only scrolled; false when where it rests changed too.
    bool PlaceAgain(Object& content) {
        ContentPlacer* placer = PlacerOf(content);
        RectTransform& rt = content.Rect();
        // Nothing scrolls this content any more, so an old scroll offset is cleared.
        if (!placer) {
            rt.SetTranslation({0, 0});
            return true;
        }
        Object* viewportObject = placer->PlacementViewport();
        // A content that scrolls inside itself may have grown past its visible area, so its
        // laid-out rect would be too large as a viewport.
        const Rect viewport = viewportObject == &content && content.Parent() ? RestingRect(content, content.Parent()->Rect().LaidOutRect())
                                                                             : viewportObject->Rect().LaidOutRect();
        Rect rest = rt.LaidOutRect();
        Vec2 translation = rt.Translation();
        for (int axis = 0; axis < 2; ++axis) {
            float start = Along(rest, axis, false), size = Along(rest, axis, true);
            float moved = placer->PlaceContent(axis, start, size, viewport);
            // Compared exactly: a placer that leaves the resting extent alone must hand back the
            // same values. Returning here leaves the old translation untouched, as it is only
            // written once both axes agree.
            if (start != Along(rest, axis, false) || size != Along(rest, axis, true)) return false;
            (axis == 0 ? translation.x : translation.y) = moved;
        }
        rt.SetTranslation(translation);
        ++stats.ContentsMoved;
        return true;
    }

    void CollectPlacers(const Object& object) {
        for (auto& component : object.Components()) {
            // Both the content and the viewport must be present, since Resolve uses the viewport
            // without testing it again.
            if (auto* widget = ComponentCast<Widget>(component.get()); widget && !widget->IsEnabled()) continue;
            if (auto* placer = ComponentCast<ContentPlacer>(component.get()); placer && placer->PlacedContent() && placer->PlacementViewport())
                _placers.emplace_back(placer->PlacedContent(), placer);
        }
    }

    void Build(Object* object, int parent) {
        int index = static_cast<int>(_nodes.size());
        _nodes.emplace_back();
        Node& node = _nodes.back();
        node.Target = object;
        node.parent = parent;
        for (auto& component : object->Components()) {
            Component* c = component.get();
            // A disabled widget adds nothing to the node. Of the remaining components, the first
            // of each kind wins.
            if (auto* widget = ComponentCast<Widget>(c); widget && !widget->IsEnabled()) continue;
            if (!node.group) node.group = ComponentCast<LayoutGroup>(c);
            if (!node.element) node.element = ComponentCast<const LayoutElement>(c);
            if (!node.source) node.source = ComponentCast<const LayoutSource>(c);
            if (!node.fitter) node.fitter = ComponentCast<const ContentSizeFitter>(c);
            if (!node.aspect) node.aspect = ComponentCast<const AspectRatioFitter>(c);
            if (!node.limit) node.limit = ComponentCast<const SizeLimit>(c);
        }
        // Has to come before the search below, because an object may hold the scroll view that
        // scrolls it.
        CollectPlacers(*object);
        node.ignoreLayout = node.element && node.element->IgnoreLayout();
        // Dropping the fitter here lets TopDown treat the mode None like having no fitter.
        if (node.aspect && node.aspect->Mode() == AspectRatioFitter::AspectMode::None) node.aspect = nullptr;
        for (auto& [content, placer] : _placers)
            if (content == object) node.contentOf = placer;
        for (auto& child : object->Children())
            if (child->ActiveSelf() && !child->IsDestroyed()) Build(child.get(), index);
        // Reached through the index, because the recursion may have grown the vector and left the
        // reference above dangling.
        _nodes[static_cast<std::size_t>(index)].end = static_cast<int>(_nodes.size());
    }

    void CollectChildren(int index) {
        _children.clear();
        int end = _nodes[static_cast<std::size_t>(index)].end;
        // Jumping to end goes from sibling to sibling: if node 0 has children at 1 (end 4) and 4
        // (end 6), only 1 and 4 are visited. The stored pointers hold because the node list does
        // not grow after Build.
        for (int j = index + 1; j < end; j = _nodes[static_cast<std::size_t>(j)].end)
            if (!_nodes[static_cast<std::size_t>(j)].ignoreLayout) _children.push_back(&_nodes[static_cast<std::size_t>(j)]);
    }

    void BottomUp(int axis) {
        // Parents come before their children in the list, so running backwards has the children's
        // sizes ready when their group adds them up.
        for (int i = static_cast<int>(_nodes.size()) - 1; i >= 0; --i) {
            Node& node = _nodes[static_cast<std::size_t>(i)];
            float min = 0, preferred = 0, flexible = -1;
            // A group takes precedence over a text or image on the same object, whose sizes are
            // then not asked for.
            if (node.group) {
                CollectChildren(i);
                node.group->CalculateAxis(axis, _children, min, preferred, flexible);
            } else if (node.source) {
                min = node.source->MinSize(axis);
                preferred = node.source->PreferredSize(axis);
                flexible = node.source->FlexibleSize(axis);
            }
            if (node.element) {
                // Zero counts as an override; only negative values leave the measured size in
                // place.
                if (node.element->Min(axis) >= 0) min = node.element->Min(axis);
                if (node.element->Preferred(axis) >= 0) preferred = node.element->Preferred(axis);
                if (node.element->Flexible(axis) >= 0) flexible = node.element->Flexible(axis);
            }
            node.Min[axis] = min;
            // The preferred size is not allowed below the minimum: a minimum of 50 with a
            // preferred 30 gives 50.
            node.Preferred[axis] = std::max(preferred, min);
            node.Flexible[axis] = flexible;
            auto fit = node.fitter ? node.fitter->Fit(axis) : ContentSizeFitter::FitMode::Unconstrained;
            if (fit == ContentSizeFitter::FitMode::MinSize) node.OwnSize[axis] = min;
            else if (fit == ContentSizeFitter::FitMode::PreferredSize) node.OwnSize[axis] = node.Preferred[axis];
            else node.OwnSize[axis] = Along(node.Target->Rect().SizeDelta(), axis);
        }
    }

    void TopDown(int axis, int from, int to) {
        // Running forwards, a node's rect is set and its group has placed the children before
        // those children are resolved.
        for (int i = from; i < to; ++i) {
            if (i > 0 || _resolveRoot) Resolve(i, axis);
            // Waits for the vertical pass, when both width and height of the node are known. It
            // must come before Arrange, which hands the corrected rect to the group.
            if (axis == 1 && _nodes[static_cast<std::size_t>(i)].aspect) ApplyAspect(i);
            Arrange(i, axis);
        }
    }

    const Rect& ParentRect(const Node& node) const {
        // Callers make sure that a node without a parent in the list has a parent object: TopDown
        // through _resolveRoot, ApplyAspect by its own test.
        if (node.parent >= 0) return _nodes[static_cast<std::size_t>(node.parent)].Target->Rect().LaidOutRect();
        return node.Target->Parent()->Rect().LaidOutRect();
    }

    void Resolve(int index, int axis) {
        Node& node = _nodes[static_cast<std::size_t>(index)];
        const Rect& parent = ParentRect(node);
        RectTransform& rt = node.Target->Rect();
        float parentStart = Along(parent, axis, false), parentSize = Along(parent, axis, true);
        float start, size;
        // A place given by the parent's group replaces the anchors and is relative to the parent's
        // start.
        if (node.Placed[axis]) {
            start = parentStart + node.PlacedPosition[axis];
            size = node.PlacedSize[axis];
        } else {
            // A parent at 100 with size 400, anchors 0.25 and 0.75 and offsets 10 and -10 give a
            // start of 210, an end of 390 and a size of 180.
            start = parentStart + parentSize * Along(rt.AnchorMin(), axis) + Along(rt.OffsetMin(), axis);
            float end = parentStart + parentSize * Along(rt.AnchorMax(), axis) + Along(rt.OffsetMax(), axis);
            size = end - start;
        }
        if (node.limit) node.limit->Apply(axis, start, size);
        // A scroll view that scrolls itself shows its content where it rests.
        Rect resting = rt.LaidOutRect();
        Along(resting, axis, false) = start;
        Along(resting, axis, true) = size;
        // The fitter acts only where no group has placed the node, so the two do not compete for
        // the size.
        if (!node.Placed[axis] && node.fitter && node.fitter->Fit(axis) != ContentSizeFitter::FitMode::Unconstrained) {
            float wanted = node.OwnSize[axis];
            // The limit was applied to the size before fitting, so its maximum has to be applied
            // to the wanted size as well.
            if (node.limit && node.limit->Max(axis) >= 0) wanted = std::min(wanted, node.limit->Max(axis));
            // Spreads the change around the pivot: shrinking from 200 to 120 with a pivot of 0.5
            // moves the start by 40, which keeps the centre in place.
            start += (size - wanted) * Along(rt.Pivot(), axis);
            size = wanted;
        }
        // A scroll view's content scrolls by a translation: what is below it keeps its rects.
        float moved = 0;
        if (node.contentOf) {
            Object* viewport = node.contentOf->PlacementViewport();
            // The placer may rewrite start and size through the references, so the rect is stored
            // only after this call.
            moved = node.contentOf->PlaceContent(axis, start, size, viewport == node.Target ? resting : viewport->Rect().LaidOutRect());
        }
        // Without a placer this writes 0, which clears an offset left from earlier scrolling. The
        // other axis keeps its value.
        Vec2 translation = rt.Translation();
        (axis == 0 ? translation.x : translation.y) = moved;
        rt.SetTranslation(translation);
        Rect rect = rt.LaidOutRect();
        Along(rect, axis, false) = start;
        Along(rect, axis, true) = size;
        rt.SetLaidOutRect(rect);
    }

    void Arrange(int index, int axis) {
        Node& node = _nodes[static_cast<std::size_t>(index)];
        if (!node.group) return;
        CollectChildren(index);
        // The group only notes places in the child nodes; the rects are written when TopDown
        // reaches each child.
        node.group->ArrangeAxis(axis, node.Target->Rect().LaidOutRect(), _children);
    }

    void ApplyAspect(int index) {
        using Mode = AspectRatioFitter::AspectMode;
        Node& node = _nodes[static_cast<std::size_t>(index)];
        float ratio = node.aspect->AspectRatio();
        RectTransform& rt = node.Target->Rect();
        Rect r = rt.LaidOutRect();
        bool widthChanged = false;
        switch (node.aspect->Mode()) {
        case Mode::None: break;
        case Mode::WidthControlsHeight: {
            float height = r.width / ratio;
            // Moves the top by the pivot's share of the change: width 160 at ratio 2 turns a
            // height of 100 into 80, and a pivot of 0.5 moves the top down by 10.
            r.y += (r.height - height) * rt.Pivot().y;
            r.height = height;
            break;
        }
        case Mode::HeightControlsWidth: {
            float width = r.height * ratio;
            r.x += (r.width - width) * rt.Pivot().x;
            r.width = width;
            widthChanged = true;
            break;
        }
        case Mode::FitInParent:
        case Mode::EnvelopeParent: {
            if (node.parent < 0 && !node.Target->Parent()) break;
            const Rect& p = ParentRect(node);
            // Without a height the parent has no usable ratio, so the rect stays as resolved.
            if (p.height <= 0) break;
            bool fit = node.aspect->Mode() == Mode::FitInParent;
            float width, height;
            // A parent of 400 by 200 is wider than a ratio of 1, so fitting takes its height and
            // gives 200 by 200. Enveloping takes the other branch and gives 400 by 400.
            if ((p.width / p.height > ratio) == fit) {
                height = p.height;
                width = height * ratio;
            } else {
                width = p.width;
                height = width / ratio;
            }
            // The pivot says where in the parent the fitted rect sits (the middle by default).
            r = {p.x + (p.width - width) * rt.Pivot().x, p.y + (p.height - height) * rt.Pivot().y, width, height};
            widthChanged = true;
            break;
        }
        }
        // Stored before the steps below, because Arrange and the descendants read it from the
        // object.
        rt.SetLaidOutRect(r);
        if (widthChanged) {
            // The horizontal pass used the old width, so the group and the subtree repeat it.
            // Their vertical pass is still to come in the outer TopDown and needs no repeat.
            // Aspect ratios are applied on the vertical axis only, so this inner run does not come
            // back here.
            Arrange(index, 0);
            TopDown(0, index + 1, node.end);
        }
    }

    Scene& _scene;
    bool _resolveRoot = false;
    std::vector<Node> _nodes;
    std::vector<LayoutNode*> _children;
    std::vector<std::pair<Object*, ContentPlacer*>> _placers;
};

LayoutPass& PassOf(Scene& scene) {
    return SceneLocal<LayoutPass>(scene, [](Scene& s, const std::shared_ptr<LayoutPass>& pass) {
        // The hook shares ownership of the pass, and frames without layout changes leave the pass
        // count and its statistics as they were.
        s.AddHook(FrameStage::Layout, [pass] {
            if (pass->scene().LayoutDirty()) pass->Run();
        });
    });
}

} // namespace

void EnsureLayoutSystem(Scene& scene) { PassOf(scene); }

// Lays out the whole scene even when nothing is marked as changed.
void UpdateNow(Scene& scene) { PassOf(scene).RunAll(); }

void UpdateIfDirty(Scene& scene) {
    auto& pass = PassOf(scene);
    // The same test as in the frame hook, so a call on an unchanged scene costs no pass.
    if (scene.LayoutDirty()) pass.Run();
}

long long PassCount(Scene& scene) { return PassOf(scene).passes; }

// Run resets these at its start, so they describe the latest pass alone, while the pass count
// keeps growing.
PassStats LastPass(Scene& scene) { return PassOf(scene).stats; }

} // namespace engine::layout

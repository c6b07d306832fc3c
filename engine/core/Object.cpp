/*
 * Keeps the UI tree consistent while objects are activated, moved, reordered and destroyed.
 * Parents own children through unique_ptr, so a move detaches the owning pointer and inserts it
 * elsewhere, and the object's address stays the same. Activity is cached per node and pushed down
 * the tree on a change, whereas world translations are computed on demand and checked against a
 * version number in the scene. Hooks, routines, layout records and deferred destruction are handed
 * to the scene.
 */
#include "engine/core/Object.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"

namespace engine {

Object::Object(std::string name, Scene* scene) : _name(std::move(name)), _scene(scene) {}

Object::~Object() {
    // Children first, then components, so a component's destructor still sees its object.
    _children.clear();
    _components.clear();
}

void Object::RefreshActiveInHierarchy() {
    // Reads the parent's cached flag, so the parent must be refreshed before its children; the
    // recursion below keeps that order.
    _activeInHierarchy = _activeSelf && (!_parent || _parent->_activeInHierarchy);
    for (auto& child : _children) child->RefreshActiveInHierarchy();
}

void Object::SetActive(bool value) {
    if (_activeSelf == value) return;
    bool wasActive = ActiveInHierarchy();
    _activeSelf = value;
    // Must come before PropagateActiveChange, because the scene's OnActivated collects components
    // by the refreshed flags. Under an inactive parent the result is inactive both before and
    // after, so no hook runs.
    RefreshActiveInHierarchy();
    bool nowActive = ActiveInHierarchy();
    if (wasActive != nowActive) PropagateActiveChange(nowActive);
    // The parent's arrangement changes; the subtree itself is laid out with it.
    (_parent ? _parent : this)->MarkLayoutDirty();
}

void Object::PropagateActiveChange(bool nowActive) {
    if (nowActive) {
        _scene->OnActivated(this);
        return;
    }
    // Deactivation stops every routine of the subtree, as engines do.
    std::vector<Component*> components;
    // Children switched off themselves are skipped with their subtrees: they were inactive
    // already, so they must not get a second OnDisable.
    std::vector<const Object*> stack{this};
    while (!stack.empty()) {
        const Object* o = stack.back();
        stack.pop_back();
        for (auto& c : o->_components) components.push_back(c.get());
        for (auto& child : o->_children)
            if (child->_activeSelf) stack.push_back(child.get());
    }
    // A separate pass, so that the routines of the whole subtree are stopped before the first
    // OnDisable runs.
    for (auto* c : components) {
        if (auto* b = dynamic_cast<Behaviour*>(c)) b->StopAllRoutines();
    }
    for (auto* c : components) {
        if (c->_awoken) c->OnDisable();
    }
}

Object* Object::CreateChild(std::string name) {
    auto child = std::make_unique<Object>(std::move(name), _scene);
    child->_parent = this;
    // A new child has its own flag set, so its state in the hierarchy equals its parent's.
    child->_activeInHierarchy = _activeInHierarchy;
    Object* raw = child.get();
    _children.push_back(std::move(child));
    MarkLayoutDirty();
    return raw;
}

std::unique_ptr<Object> Object::DetachChild(Object* child) {
    auto it = std::find_if(_children.begin(), _children.end(), [child](const auto& c) { return c.get() == child; });
    if (it == _children.end()) return nullptr;
    auto owned = std::move(*it);
    _children.erase(it);
    owned->_parent = nullptr;
    owned->RefreshActiveInHierarchy();
    MarkLayoutDirty();
    return owned;
}

void Object::SetParent(Object* newParent, int index) {
    // Moving under itself or a descendant would make the object own itself, so it is refused. With
    // the parent unchanged, an index of 0 or more only reorders and -1 does nothing.
    if (!newParent || newParent == _parent || newParent->IsDescendantOf(this) || newParent == this) {
        if (newParent == _parent && newParent && index >= 0) SetSiblingIndex(static_cast<std::size_t>(index));
        return;
    }
    // Read before DetachChild, which recomputes the flag as if the object were a root. An object
    // switched on under an inactive parent would otherwise look active already, and its activation
    // would be missed.
    bool wasActive = ActiveInHierarchy();
    std::unique_ptr<Object> self = _parent ? _parent->DetachChild(this) : nullptr;
    if (!self) return; // only the root has no parent, and it never moves
    self->_parent = newParent;
    auto& siblings = newParent->_children;
    // With three children, index 1 inserts before the second, while -1 or 3 appends.
    if (index < 0 || static_cast<std::size_t>(index) >= siblings.size()) siblings.push_back(std::move(self));
    else siblings.insert(siblings.begin() + index, std::move(self));
    RefreshActiveInHierarchy();
    bool nowActive = ActiveInHierarchy();
    if (wasActive != nowActive) PropagateActiveChange(nowActive);
    _scene->TranslationsChanged(); // the ancestors, and so the world position, are others now
    newParent->MarkLayoutDirty();
}

std::size_t Object::SiblingIndex() const {
    if (!_parent) return 0;
    auto& s = _parent->_children;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i].get() == this) return i;
    return 0;
}

void Object::SetSiblingIndex(std::size_t index) {
    if (!_parent) return;
    auto& s = _parent->_children;
    std::size_t from = SiblingIndex();
    index = std::min(index, s.size() - 1);
    if (from == index) return;
    auto self = std::move(s[from]);
    s.erase(s.begin() + static_cast<std::ptrdiff_t>(from));
    // The index is the final position, since the object was erased first: moving A to 2 in A, B, C
    // leaves B, C, then A.
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
    _parent->MarkLayoutDirty();
}

void Object::SetAsLastSibling() {
    if (_parent) SetSiblingIndex(_parent->_children.size() - 1);
}

// An empty path returns this object. Each step takes the first child of that name and does not go
// back to try a namesake when a later step fails. Objects waiting for destruction are passed over.
Object* Object::Find(std::string_view path) const {
    const Object* current = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const Object* next = nullptr;
        for (auto& child : current->_children)
            if (child->_name == name && !child->_destroyed) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        current = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Object*>(current);
}

std::string Object::Path() const {
    std::vector<const Object*> chain;
    for (const Object* o = this; o && o->_parent; o = o->_parent) chain.push_back(o);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += (*it)->_name;
    }
    return path;
}

bool Object::IsDescendantOf(const Object* ancestor) const {
    for (const Object* o = _parent; o; o = o->_parent)
        if (o == ancestor) return true;
    return false;
}

void Object::MarkLayoutDirty() {
    _scene->Touch();
    // The scene is touched on each call, but the object is recorded once until TakeLayoutChanges
    // clears the mark.
    if (_layoutMarked) return;
    _layoutMarked = true;
    _scene->RecordLayoutChange(*this);
}

Vec2 Object::WorldTranslation() const {
    std::uint64_t version = _scene->TranslationVersion();
    // A stale version means something in the scene has moved since the last call. The recursion
    // refreshes the ancestors as well, so siblings asked next reuse their sums: own (0, -40) under
    // (0, -10) gives (0, -50).
    if (_worldTranslationVersion != version) {
        Vec2 own = _rect.Translation();
        Vec2 above = _parent ? _parent->WorldTranslation() : Vec2{};
        _worldTranslation = {own.x + above.x, own.y + above.y};
        _worldTranslationVersion = version;
    }
    return _worldTranslation;
}

void Object::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // Set before the scene is told, because OnComponentAttached reads the object and may run Awake
    // at once.
    raw->_object = this;
    _components.push_back(std::move(component));
    _scene->OnComponentAttached(raw);
}

void Destroy(Object* object) {
    if (object) object->GetScene().QueueDestroy(object);
}

} // namespace engine

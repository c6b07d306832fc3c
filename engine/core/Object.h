#pragma once
// A named node of the UI tree: an active flag, a parent, ordered children, a
// rect transform and components. A parent owns its children and an object
// its components; everything else holds Refs.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/RectTransform.h"

namespace engine {

class Component;
class Scene;

class Object : public Trackable {
public:
    explicit Object(std::string name, Scene* scene);
    ~Object() override;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    Scene& GetScene() const { return *_scene; }

    // --- activity ---
    bool ActiveSelf() const { return _activeSelf; }
    // Kept up to date on every change of an active flag or a parent, so
    // per-frame code can ask it cheaply.
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool value);

    // --- hierarchy ---
    Object* Parent() const { return _parent; }
    std::size_t ChildCount() const { return _children.size(); }
    Object* Child(std::size_t index) const { return _children[index].get(); }
    const std::vector<std::unique_ptr<Object>>& Children() const { return _children; }
    Object* CreateChild(std::string name);
    // Moves this object under newParent (at index, or last). Keeps it alive.
    void SetParent(Object* newParent, int index = -1);
    std::size_t SiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    void SetAsLastSibling();
    // Child by name, or a path of names joined by "/". Inactive children too.
    Object* Find(std::string_view path) const;
    // The names from the root down to this object, joined by "/" (the root excluded).
    std::string Path() const;
    bool IsDescendantOf(const Object* ancestor) const;
    bool IsDestroyed() const { return _destroyed; }

    RectTransform& Rect() { return _rect; }
    const RectTransform& Rect() const { return _rect; }
    // Where the object is on screen: the rect the layout gave it, moved by the
    // translations of this object and its ancestors (the scroll views it is in).
    engine::Rect WorldRect() const { return _rect.LaidOutRect().Moved(WorldTranslation()); }
    Vec2 WorldTranslation() const;
    // Tells the next layout pass that this object's size, place or content
    // changed. The pass lays out again the subtree of the nearest ancestor
    // whose own size does not follow from this object (its layout root).
    void MarkLayoutDirty();

    // --- components ---
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& child : _children)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return;
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& child : _children) child->GetComponentsInChildren(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

private:
    friend class Scene;
    void Attach(std::unique_ptr<Component> component);
    void PropagateActiveChange(bool nowActive);
    void RefreshActiveInHierarchy();
    std::unique_ptr<Object> DetachChild(Object* child);

    std::string _name;
    Scene* _scene;
    Object* _parent = nullptr;
    bool _activeSelf = true;
    bool _activeInHierarchy = true;
    bool _destroyed = false;
    bool _layoutMarked = false; // recorded for the next layout pass
    RectTransform _rect{this};
    mutable Vec2 _worldTranslation;
    mutable std::uint64_t _worldTranslationVersion = 0;
    std::vector<std::unique_ptr<Object>> _children;
    std::vector<std::unique_ptr<Component>> _components;
};

// Destroys the object at the end of the frame (at once when no frame runs).
void Destroy(Object* object);

} // namespace engine

#pragma once
// Components attach behaviour to one object. A Behaviour also runs routines,
// which stop when its object becomes inactive or is destroyed.

#include <cstdint>

#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"

namespace engine {

class Object;
class Scene;

class Component : public Trackable {
public:
    ~Component() override = default;

    Object* GetObject() const { return _object; }
    Scene& GetScene() const;
    bool IsActive() const; // the object is active in the hierarchy

    // Creation hook: runs once, after the template that made the object has
    // wired its fields (at once for a component added outside a template).
    virtual void Awake() {}
    // Runs once before the first Update of an active component.
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class Object;
    friend class Scene;
    Object* _object = nullptr;
    bool _awoken = false;
    bool _started = false;
};

using RoutineHandle = std::uint64_t;

class Behaviour : public Component {
public:
    ~Behaviour() override;
    // Runs the routine at once up to its first suspension; returns a handle
    // (0 when the routine finished before suspending or cannot run).
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
};

} // namespace engine

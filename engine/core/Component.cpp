/*
 * Forwards a component's questions to its object and a behaviour's routine calls to the scene,
 * which owns the running routines.
 */
#include "engine/core/Component.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace engine {

Scene& Component::GetScene() const { return _object->GetScene(); }

bool Component::IsActive() const { return _object && _object->ActiveInHierarchy(); }

Behaviour::~Behaviour() {
    // A behaviour that was never attached has no object, and GetScene would dereference null.
    if (GetObject()) StopAllRoutines();
}

RoutineHandle Behaviour::StartRoutine(Routine routine) { return GetScene().StartRoutine(this, std::move(routine)); }

void Behaviour::StopRoutine(RoutineHandle handle) { GetScene().StopRoutine(handle); }

void Behaviour::StopAllRoutines() { GetScene().StopRoutinesOf(this); }

} // namespace engine

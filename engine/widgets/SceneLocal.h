#pragma once
// One instance of a service per scene (the event system, the layout pass),
// without the scene knowing about it: the instance is owned by the frame
// hooks it registers, so it lives exactly as long as the scene's hooks.

#include <memory>
#include <unordered_map>

#include "engine/core/Scene.h"

namespace engine {

// The scene's T, made on first use as T(scene); install(scene, instance) must
// register at least one hook that keeps the shared pointer.
template <class T, class Install>
T& SceneLocal(Scene& scene, Install install) {
    static std::unordered_map<const Scene*, std::weak_ptr<T>> instances;
    if (auto it = instances.find(&scene); it != instances.end())
        if (auto live = it->second.lock()) return *live;
    std::erase_if(instances, [](const auto& entry) { return entry.second.expired(); });
    auto made = std::make_shared<T>(scene);
    instances[&scene] = made;
    install(scene, made);
    return *made;
}

} // namespace engine

#pragma once
// The base of every service: one instance per type reached through
// T::Instance(), the loadable contract of the loading queue, and DebugLog.
// A service class declares its full type name:
//   static constexpr std::string_view FullTypeName = "Dunmarel.Assets.Scripts.Managers.GuiManager";
// The per-type state belongs to the run and is reset when the scene ends.

#include <mutex>
#include <string>
#include <string_view>

#include "app/Bases/ILoadable.h"
#include "app/Bases/TypeName.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"

template <class T>
class Singleton : public engine::Behaviour, public ILoadable {
public:
    static T* Instance() {
        auto& s = State();
        const std::string fullName(T::FullTypeName);
        if (s.applicationIsQuitting) {
            engine::Debug::LogWarning("[Singleton] Instance '" + fullName +
                                      "' already destroyed on application quit. Won't create again - returning null.");
            return nullptr;
        }
        std::unique_lock lock(s.lock);
        if (!s.instance) {
            auto* scene = engine::Scene::Current();
            if (!scene) return nullptr;
            auto found = scene->FindObjectsOfType<T>();
            if (!found.empty()) s.instance = found.front();
            if (found.size() > 1) {
                engine::Debug::LogError("[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopening the scene might fix it.");
            } else if (found.empty()) {
                auto* object = scene->Root().CreateChild("(singleton) " + fullName);
                // The creation hook is held back until the new object is
                // registered and the lock is released: the hook does not take
                // the object for a duplicate, and a hook that reaches
                // Instance() again gets this object instead of waiting on the lock.
                scene->BeginConstruction();
                s.instance = object->AddComponent<T>();
                engine::Debug::Log("[Singleton] An instance of " + fullName + " is needed in the scene, so '" + object->Name() +
                                   "' was created and is kept for the whole run.");
                lock.unlock();
                scene->EndConstruction();
            } else {
                engine::Debug::Log("[Singleton] Using instance already created: " + found.front()->GetObject()->Name());
            }
        }
        return s.instance.Get();
    }
    static bool InstanceReady() { return static_cast<bool>(State().instance); }

    // --- the loadable contract ---
    engine::ListenerList<>& OnInitialized() override { return _onInitialized; }
    virtual bool IsInitialized() const { return _isInitialized; }
    virtual void SetIsInitialized(bool value) { _isInitialized = value; }
    void Initialize() override {
        if (!_onInitialized.Empty()) _onInitialized.Invoke();
    }
    std::string LoadableName() const override { return std::string(ShortTypeName(T::FullTypeName)); }

    // Writes "[" + short class name + "] " + message.
    virtual void DebugLog(std::string_view message) {
        engine::Debug::Log("[" + std::string(ShortTypeName(T::FullTypeName)) + "] " + std::string(message));
    }

    // Creation hook.
    void Awake() override {
        _onInitialized.AddListener(this, [this] { _isInitialized = true; });
        auto& s = State();
        if (s.instance && s.instance.Get() != static_cast<T*>(this)) {
            engine::Debug::Log("Instance already created, destroy this game object");
            _isDuplicate = true;
            engine::Destroy(GetObject());
        }
    }
    // Destruction hook: only the registered instance ends the type's run.
    void OnDestroy() override {
        auto& s = State();
        if (_isDuplicate || (s.instance && s.instance.Get() != static_cast<T*>(this))) return;
        s.instance = nullptr;
        s.applicationIsQuitting = true;
    }

protected:
    void SetInstance(T* instance) {
        engine::Debug::Log(std::string(T::FullTypeName) + " initialized");
        State().instance = instance;
    }

private:
    struct TypeState {
        engine::Ref<T> instance;
        std::mutex lock;
        bool applicationIsQuitting = false;
    };
    static TypeState& State() {
        static TypeState state;
        static bool resetRegistered = [] {
            engine::Scene::AddRunResetHook([] {
                state.instance = nullptr;
                state.applicationIsQuitting = false;
            });
            return true;
        }();
        (void)resetRegistered;
        return state;
    }

    engine::ListenerList<> _onInitialized;
    bool _isInitialized = false;
    bool _isDuplicate = false;
};

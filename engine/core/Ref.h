#pragma once
// Weak handles to engine objects and components. A Ref reads as null once its
// target is destroyed, the way destroyed objects compare equal to null in
// common engines; nothing outside the owner keeps a raw pointer that can dangle.

#include <memory>

namespace engine {

// Base of everything a Ref can point at. The token is shared with every Ref;
// destroying the target resets it.
class Trackable {
public:
    Trackable() : _alive(std::make_shared<Trackable*>(this)) {}
    Trackable(const Trackable&) = delete;
    Trackable& operator=(const Trackable&) = delete;
    virtual ~Trackable() { *_alive = nullptr; }

    const std::shared_ptr<Trackable*>& AliveToken() const { return _alive; }

private:
    std::shared_ptr<Trackable*> _alive;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) {
            _token = target->AliveToken();
            _target = target;
        }
    }
    template <class U>
    Ref(const Ref<U>& other) : _token(other._token), _target(other.Get()) {}

    T* Get() const {
        auto token = _token.lock();
        return token && *token ? _target : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    template <class U>
    friend class Ref;
    std::weak_ptr<Trackable*> _token;
    T* _target = nullptr;
};

} // namespace engine

#pragma once
// A list of callbacks with a fixed argument list, invoked all at once.
// Invoking works on a copy, so adding or removing during an invocation is safe.
// A listener added with an owner is skipped once the owner is destroyed.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

using ListenerId = std::uint64_t;

template <class... Args>
class ListenerList {
public:
    using Callback = std::function<void(Args...)>;

    ListenerId AddListener(Callback callback) { return Add(std::move(callback), {}); }
    ListenerId AddListener(const Trackable* owner, Callback callback) {
        return Add(std::move(callback), owner ? std::weak_ptr<Trackable*>(owner->AliveToken()) : std::weak_ptr<Trackable*>{});
    }
    void RemoveListener(ListenerId id) {
        std::erase_if(_entries, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveAllListeners() { _entries.clear(); }
    std::size_t Count() const { return _entries.size(); }
    bool Empty() const { return _entries.empty(); }

    void Invoke(Args... args) const {
        auto copy = _entries;
        for (auto& e : copy) {
            if (e.owned) {
                auto token = e.owner.lock();
                if (!token || !*token) continue;
            }
            e.callback(args...);
        }
    }
    // Appends every listener of other (the += of event lists).
    void AddAll(const ListenerList& other) {
        for (auto& e : other._entries) {
            _entries.push_back(e);
            _entries.back().id = ++_nextId;
        }
    }

private:
    struct Entry {
        ListenerId id;
        Callback callback;
        std::weak_ptr<Trackable*> owner;
        bool owned;
    };
    ListenerId Add(Callback callback, std::weak_ptr<Trackable*> owner) {
        bool owned = !owner.expired();
        _entries.push_back({++_nextId, std::move(callback), std::move(owner), owned});
        return _nextId;
    }
    std::vector<Entry> _entries;
    ListenerId _nextId = 0;
};

} // namespace engine

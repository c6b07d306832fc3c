#pragma once
// One listener of a database node (or of a query on it). Listeners of the
// same node share one event stream; the client keeps a copy of the node and
// derives the child events from the stream's put and patch events by
// comparing immediate children (a change at any depth below a child is a
// change of that child, with its whole new value).
//
// Events of one stream event arrive in this order: removed, added, changed,
// then the node's value. OnValue carries the whole node when the stream
// first delivers it and after every change; a listener joining an open
// stream hears the current value in the next frame and the events after it
// from then on (no child events for what was already there). A dropped stream
// reconnects by itself and only real differences from the copy are reported.
// OnFailure: the server ended the stream for good (the rules no longer allow
// the read, or refused it); the listener is stopped then.

#include <memory>
#include <string>

#include "engine/events/ListenerList.h"
#include "engine/tasks/Failure.h"
#include "firebase/database/DataSnapshot.h"

namespace firebase::database {

class NodeListener {
public:
    engine::ListenerList<const DataSnapshot&> OnValue;
    engine::ListenerList<const DataSnapshot&> OnChildAdded;
    engine::ListenerList<const DataSnapshot&> OnChildChanged;
    // The child's last value before it went.
    engine::ListenerList<const DataSnapshot&> OnChildRemoved;
    engine::ListenerList<const engine::Failure&> OnFailure;

    NodeListener(const NodeListener&) = delete;
    NodeListener& operator=(const NodeListener&) = delete;
    ~NodeListener();

    const std::string& Path() const { return _path; }
    // Attached to its stream (not stopped, not failed).
    bool IsActive() const { return _active; }
    // Detaches; the stream closes with its last listener.
    void Stop();

    // Made by DatabaseClient::Listen.
    struct Detacher {
        virtual ~Detacher() = default;
        virtual void Detach(NodeListener* listener) = 0;
    };
    NodeListener(std::string path, std::weak_ptr<Detacher> owner) : _path(std::move(path)), _owner(std::move(owner)) {}
    void MarkStopped() { _active = false; }

private:
    std::string _path;
    std::weak_ptr<Detacher> _owner;
    bool _active = true;
};

} // namespace firebase::database

#pragma once
// A job of the loading queue: something that starts its set-up and reports
// when it is done through its OnInitialized listeners.

#include <string>

#include "engine/events/ListenerList.h"

class ILoadable {
public:
    virtual ~ILoadable() = default;
    virtual engine::ListenerList<>& OnInitialized() = 0;
    virtual void Initialize() = 0;
    // The short class name, without namespace (the job's name in the queue).
    virtual std::string LoadableName() const = 0;
};

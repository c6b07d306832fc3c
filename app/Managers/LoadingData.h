#pragma once
// One job of the loading queue.

#include <string>

#include "engine/events/ListenerList.h"

struct LoadingData {
    std::string LoadingName;
    engine::ListenerList<> LoadingAction;
    bool Loaded = false;

    void LoadingCallback() { Loaded = true; }
};

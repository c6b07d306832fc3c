#pragma once
// A scene with its HTTP client, ticked until a condition holds (bounded by wall time).

#include <functional>

#include "engine/core/Scene.h"
#include "platform/http/HttpClient.h"
#include "tests/platform/LoopbackServer.h"
#include "tests/support/PumpUntil.h"

class HttpTestRun {
public:
    engine::Scene Scene;
    platform::HttpClient& Http = platform::HttpClient::ForScene(Scene);

    bool RunUntil(const std::function<bool()>& done, double wallSeconds = 10) {
        return testsupport::PumpUntil([this] { Scene.Tick(1.0 / 60); }, done, wallSeconds);
    }
    void RunFor(double wallSeconds) {
        RunUntil([] { return false; }, wallSeconds);
    }
};

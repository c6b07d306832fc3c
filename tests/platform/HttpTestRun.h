#pragma once
// A scene with its HTTP client, ticked until a condition holds (bounded by wall time).

#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/Scene.h"
#include "platform/http/HttpClient.h"
#include "tests/platform/LoopbackServer.h"

class HttpTestRun {
public:
    engine::Scene Scene;
    platform::HttpClient& Http = platform::HttpClient::ForScene(Scene);

    bool RunUntil(const std::function<bool()>& done, double wallSeconds = 10) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Scene.Tick(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void RunFor(double wallSeconds) {
        RunUntil([] { return false; }, wallSeconds);
    }
};

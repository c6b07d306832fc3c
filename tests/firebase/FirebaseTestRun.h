#pragma once
// The clients' tests run against the real local backend, started in the test
// on an ephemeral loopback port with a fresh data folder, and drive a scene
// frame by frame (bounded by wall time) until what they wait for has happened.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/Backend.h"
#include "backend/admin/ClientConfig.h"
#include "backend/common/Clock.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/tasks/Task.h"
#include "firebase/FirebaseConfig.h"
#include "platform/http/HttpClient.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TempDir.h"

namespace firebasetest {

using testsupport::TempDir;

// The backend library in this process; Restart keeps its port and data. On
// the system clock unless given one.
class LocalBackend {
public:
    explicit LocalBackend(nlohmann::json settings = nlohmann::json::object(), bool seedDemoShop = false,
                          std::shared_ptr<const backend::Clock> clock = nullptr)
        : _settings(std::move(settings)), _seed(seedDemoShop), _clock(std::move(clock)) {
        Start();
    }

    void Start() {
        backend::BackendOptions options;
        options.dataDir = _data.Path() / "backend";
        options.port = _port;
        options.settings = _settings;
        options.seedDemoShop = _seed;
        options.clock = _clock;
        options.log = [](const std::string&) {};
        _server = std::make_unique<backend::Backend>(std::move(options));
        _server->Start();
        _port = _server->Port();
        _url = _server->BaseUrl();
    }
    void Stop() { _server.reset(); }
    void Restart() {
        Stop();
        Start();
    }

    std::uint16_t Port() const { return _port; }
    const std::string& Url() const { return _url; }
    std::filesystem::path DataDir() const { return _data.Path() / "backend"; }
    // Every address and key, as `dunmarel-backend client-config` prints them.
    firebase::FirebaseConfig Config() const {
        auto printed = backend::admin::ClientConfig(_url, _settings);
        return firebase::FirebaseConfig::FromJson(engine::json::Json::parse(printed.dump()));
    }

private:
    TempDir _data;
    nlohmann::json _settings;
    bool _seed;
    std::shared_ptr<const backend::Clock> _clock;
    std::uint16_t _port = 0;
    std::string _url;
    std::unique_ptr<backend::Backend> _server;
};

// A scene with its HTTP client, ticked frame by frame.
class SceneRun {
public:
    engine::Scene Scene;
    platform::HttpClient& Http = platform::HttpClient::ForScene(Scene);

    bool RunUntil(const std::function<bool()>& done, double wallSeconds = 15) {
        return testsupport::PumpUntil([this] { Scene.Tick(1.0 / 60); }, done, wallSeconds);
    }
    void RunFor(double wallSeconds) {
        RunUntil([] { return false; }, wallSeconds);
    }
    // Runs until the task has finished (or the time is up) and returns it.
    template <class T>
    engine::Task<T> Await(engine::Task<T> task, double wallSeconds = 15) {
        RunUntil([&] { return task.IsCompleted(); }, wallSeconds);
        return task;
    }
};

// The code of a faulted task's last failure; -100 when it did not fault, -101 without a code.
template <class T>
int CodeOf(const engine::Task<T>& task) {
    if (!task.IsFaulted()) return -100;
    auto failures = task.Exception()->Flatten();
    if (failures.empty() || !failures.back().Code) return -101;
    return *failures.back().Code;
}

template <class T>
std::string MessageOf(const engine::Task<T>& task) {
    return task.IsFaulted() ? task.Exception()->Message() : std::string();
}

// Whether a line of the log holds the fragment.
inline bool LogHas(const engine::MemoryLogSink& log, std::string_view fragment) {
    for (const auto& line : log.Lines())
        if (line.Text.find(fragment) != std::string::npos) return true;
    return false;
}

inline unsigned FileMode(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

} // namespace firebasetest

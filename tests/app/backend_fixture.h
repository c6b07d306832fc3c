#pragma once
// A run of the app's backend services against the real local backend: the
// backend on an ephemeral port with its data in a fresh temporary folder (no
// demo shop unless asked), the screen framework of AppTestRun, the backend
// clients configured for that server, and the backend services placed the
// way the app places them. Helpers write the tree as the shop does (through
// the admin endpoint, without access rules), create accounts and pump frames
// until something happens.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "AppTestRun.h"
#include "backend/Backend.h"
#include "firebase/FirebaseConfig.h"
#include "tests/support/TempDir.h"

namespace testing_app {

// The number of log lines that contain text (at any level).
std::size_t LinesMentioning(const engine::MemoryLogSink& log, std::string_view text);

struct BackendRunOptions {
    bool seedDemoShop = false;
    // Backend settings (for example "remoteConfig").
    nlohmann::json backendSettings = nlohmann::json::object();
    // Changes to the client configuration before the clients are made.
    std::function<void(firebase::FirebaseConfig&)> adjustConfig;
};

// Options whose access rules are the shipped ones with every customer's
// write under OrderData refused (placing and deleting orders alike); the
// rules file is written into folder.
BackendRunOptions RefusingOrderWrites(const std::filesystem::path& folder);

class BackendTestRun {
public:
    explicit BackendTestRun(BackendRunOptions options = {});
    ~BackendTestRun();

    AppTestRun& App() { return *_app; }
    engine::MemoryLogSink& Log() { return _app->Log(); }
    backend::Backend& Server() { return *_server; }
    const firebase::FirebaseConfig& Config() const { return _config; }
    const std::filesystem::path& Folder() const { return _temp.Path(); }

    // Ticks frames of 1/60 s (sleeping 1 ms between them, so that the
    // backend's threads get to answer) until done() or the real-time limit.
    bool PumpUntil(const std::function<bool()>& done, double realSeconds = 10);
    // Ticks for that much scene time.
    void Seconds(double seconds) { _app->Seconds(seconds); }

    // The shop's side of the tree, without access rules. Get gives null for a missing node.
    void AdminPut(const std::string& path, const nlohmann::json& value);
    void AdminDelete(const std::string& path);
    nlohmann::json AdminGet(const std::string& path);

    // A new account, signed in through the accounts client, and set as the
    // authentication service's User. Returns its user id.
    std::string SignUp(const std::string& email, const std::string& password = "secret-pass-1");
    // Signs an existing account in the same way. Returns its user id.
    std::string SignIn(const std::string& email, const std::string& password = "secret-pass-1");

    // Places the database service and runs its set-up (root reference,
    // catalogue queued).
    void InitializeDatabaseManager();

private:
    nlohmann::json AdminRequest(const std::string& method, const std::string& path, const std::string& body);

    testsupport::TempDir _temp{"dunmarel-backend-run"}; // ends last
    const std::filesystem::path& _folder = _temp.Path();
    std::unique_ptr<backend::Backend> _server;
    std::unique_ptr<AppTestRun> _app;
    firebase::FirebaseConfig _config;
    std::string _adminSecret;
};

} // namespace testing_app

/*
 * Probes the backend's web hosting at start-up and supplies the key for local files. Awake
 * registers the key source; Initialize runs the probe and reports ready when it ends, whatever the
 * answer.
 */
#include "app/Managers/DatabaseManager.h"

#include "app/Utilities/Utility.h"
#include "platform/http/HttpClient.h"

namespace Dunmarel::Assets::Scripts::Managers {

void DatabaseManager::Awake() {
    Singleton::Awake();
    engine::Ref<DatabaseManager> self(this);
    // The key is read when the source is called, so a key set after Awake still counts. Once the
    // manager is gone the source gives an empty key.
    Utilities::Utility::SetEncryptionKeySource([self]() -> std::vector<std::uint8_t> {
        auto* manager = self.Get();
        return manager ? manager->EncryptionKeyBytes() : std::vector<std::uint8_t>{};
    });
}

void DatabaseManager::Initialize() {
    engine::Ref<DatabaseManager> self(this);
    TestConnection([self](bool) {
        if (auto* manager = self.Get()) manager->Singleton::Initialize();
    });
}

void DatabaseManager::TestConnection(std::function<void(bool)> onTestConnectionFinished) {
    StartRoutine(TestConnectionRoutine(std::move(onTestConnectionFinished)));
}

engine::Routine DatabaseManager::TestConnectionRoutine(std::function<void(bool)> onTestConnectionFinished) {
    bool reachable = false;
    if (Settings.HostingUrl.empty()) {
        engine::Debug::LogWarning("[DatabaseManager] No web hosting address is configured; the backend counts as unreachable");
    } else {
        auto request = platform::HttpClient::ForScene(GetScene()).Send(platform::HttpRequest::Get(Settings.HostingUrl));
        auto done = co_await request;
        if (done.IsCompletedSuccessfully()) {
            const auto& response = done.Result();
            // Any status from 1 to 399 counts as reachable: 200 and 301 do, 404 and 500 do not.
            reachable = !response.NetworkFailed() && response.Status > 0 && response.Status < 400;
        }
    }
    // Set before the wait, so NetworkState is already current a second before the callback runs.
    NetworkState = reachable ? NetworkStateEnum::Online : NetworkStateEnum::Offline;
    co_await engine::Wait(kReportDelaySeconds);
    if (onTestConnectionFinished) onTestConnectionFinished(reachable);
}

} // namespace Dunmarel::Assets::Scripts::Managers

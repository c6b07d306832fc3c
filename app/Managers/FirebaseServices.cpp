#include "app/Managers/FirebaseServices.h"

#include <memory>
#include <random>
#include <stdexcept>

#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "firebase/analytics/AnalyticsClient.h"
#include "firebase/auth/AuthClient.h"
#include "firebase/database/DatabaseClient.h"
#include "firebase/remoteconfig/RemoteConfigClient.h"
#include "firebase/storage/StorageClient.h"
#include "platform/files/Files.h"
#include "platform/files/Paths.h"

namespace {

constexpr const char* kInstanceIdFile = "app-instance-id";

// Declared in the order the clients depend on each other: the accounts
// client outlives the clients that ask it for tokens.
struct RunClients {
    firebase::FirebaseConfig config;
    std::string privateDataFolder;
    bool configured = false;
    std::string appInstanceId;
    std::unique_ptr<firebase::auth::AuthClient> auth;
    std::unique_ptr<firebase::database::DatabaseClient> database;
    std::unique_ptr<firebase::storage::StorageClient> storage;
    std::unique_ptr<firebase::remoteconfig::RemoteConfigClient> remoteConfig;
    std::unique_ptr<firebase::analytics::AnalyticsClient> analytics;

    ~RunClients() {
        analytics.reset();
        remoteConfig.reset();
        storage.reset();
        database.reset();
        auth.reset();
    }
};

std::unique_ptr<RunClients>& Holder() {
    static std::unique_ptr<RunClients> clients;
    static bool registered = [] {
        engine::Scene::AddRunResetHook([] { clients.reset(); });
        return true;
    }();
    (void)registered;
    return clients;
}

RunClients& Clients() {
    auto& holder = Holder();
    if (!holder) holder = std::make_unique<RunClients>();
    return *holder;
}

engine::Scene& CurrentScene() {
    auto* scene = engine::Scene::Current();
    if (!scene) throw std::logic_error("the backend clients need a running scene");
    return *scene;
}

std::string NewInstanceId() {
    std::random_device random;
    static constexpr char hex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id += hex[random() % 16];
    return id;
}

} // namespace

void FirebaseServices::Configure(firebase::FirebaseConfig config, std::string privateDataFolder) {
    auto& clients = Clients();
    if (clients.auth || clients.database || clients.storage || clients.remoteConfig || clients.analytics)
        engine::Debug::LogWarning("[FirebaseServices] Configured again after the clients were made; they keep the first configuration");
    clients.config = std::move(config);
    clients.privateDataFolder = std::move(privateDataFolder);
    clients.configured = true;
    for (const auto& key : clients.config.MissingKeys())
        engine::Debug::LogWarning("[FirebaseServices] The \"Firebase\" settings give no " + key);
}

const firebase::FirebaseConfig& FirebaseServices::Config() { return Clients().config; }

bool FirebaseServices::IsConfigured() { return Clients().configured; }

firebase::auth::AuthClient& FirebaseServices::Auth() {
    auto& clients = Clients();
    if (!clients.auth)
        clients.auth = std::make_unique<firebase::auth::AuthClient>(clients.config, CurrentScene(), clients.privateDataFolder);
    return *clients.auth;
}

firebase::database::DatabaseClient& FirebaseServices::Database() {
    auto& clients = Clients();
    if (!clients.database) {
        auto& auth = Auth();
        clients.database = std::make_unique<firebase::database::DatabaseClient>(clients.config, CurrentScene(), &auth);
    }
    return *clients.database;
}

firebase::storage::StorageClient& FirebaseServices::Storage() {
    auto& clients = Clients();
    if (!clients.storage) {
        auto& auth = Auth();
        clients.storage = std::make_unique<firebase::storage::StorageClient>(clients.config, CurrentScene(), &auth);
    }
    return *clients.storage;
}

firebase::remoteconfig::RemoteConfigClient& FirebaseServices::RemoteConfig() {
    auto& clients = Clients();
    if (!clients.remoteConfig)
        clients.remoteConfig =
            std::make_unique<firebase::remoteconfig::RemoteConfigClient>(clients.config, CurrentScene(), AppInstanceId());
    return *clients.remoteConfig;
}

firebase::analytics::AnalyticsClient& FirebaseServices::Analytics() {
    auto& clients = Clients();
    if (!clients.analytics)
        clients.analytics = std::make_unique<firebase::analytics::AnalyticsClient>(clients.config, CurrentScene(), AppInstanceId());
    return *clients.analytics;
}

const std::string& FirebaseServices::AppInstanceId() {
    auto& clients = Clients();
    if (!clients.appInstanceId.empty()) return clients.appInstanceId;
    if (clients.privateDataFolder.empty()) {
        clients.appInstanceId = NewInstanceId();
        return clients.appInstanceId;
    }
    const std::string path = platform::Paths::Join(clients.privateDataFolder, kInstanceIdFile);
    auto stored = platform::Files::ReadFile(path);
    std::string text = stored.Ok() && stored.Exists ? stored.Text() : std::string();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.empty()) {
        text = NewInstanceId();
        platform::Files::CreateDirectories(clients.privateDataFolder, 0700);
        auto written = platform::Files::WriteFile(path, text, platform::FileAccess::OwnerOnly);
        if (!written.Ok()) engine::Debug::LogWarning("[FirebaseServices] " + written.Message);
    }
    clients.appInstanceId = text;
    return clients.appInstanceId;
}

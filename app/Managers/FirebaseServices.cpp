#include "app/Managers/FirebaseServices.h"

#include <memory>
#include <stdexcept>

#include "engine/core/RunLocal.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "firebase/analytics/AnalyticsClient.h"
#include "firebase/auth/AuthClient.h"
#include "firebase/database/DatabaseClient.h"
#include "firebase/messaging/MessagingClient.h"
#include "firebase/remoteconfig/RemoteConfigClient.h"
#include "firebase/storage/StorageClient.h"
#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/host/InstallationId.h"

namespace {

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
    std::unique_ptr<firebase::messaging::MessagingClient> messaging;

    ~RunClients() {
        messaging.reset();
        analytics.reset();
        remoteConfig.reset();
        storage.reset();
        database.reset();
        auth.reset();
    }
};

std::unique_ptr<RunClients>& Holder() {
    static engine::RunLocal<std::unique_ptr<RunClients>> clients;
    return clients.Get();
}

RunClients& Clients() {
    auto& holder = Holder();
    // Made on first access by whichever function comes first, so Config and IsConfigured also work
    // before Configure and then see a default configuration and false.
    if (!holder) holder = std::make_unique<RunClients>();
    return *holder;
}

engine::Scene& CurrentScene() {
    auto* scene = engine::Scene::Current();
    // Thrown while a client's arguments are being prepared, so its slot stays empty and a later
    // call can try again.
    if (!scene) throw std::logic_error("the backend clients need a running scene");
    return *scene;
}

void ForgetKeptSession(const std::string& privateDataFolder) {
    // No private folder means there is no place to look for a file.
    if (privateDataFolder.empty()) return;
    const std::string file = platform::Paths::Join(privateDataFolder, firebase::auth::AuthClient::kSessionFileName);
    if (!platform::Files::Exists(file)) return;
    // A failed removal is only logged; Auth goes on to make the client.
    auto removed = platform::Files::RemoveFile(file);
    if (removed.Ok()) engine::Debug::Log("[FirebaseServices] Removed the kept session of an earlier version");
    else engine::Debug::LogError("[FirebaseServices] The kept session of an earlier version could not be removed: " + removed.Message);
}

} // namespace

void FirebaseServices::Configure(firebase::FirebaseConfig config, std::string privateDataFolder) {
    auto& clients = Clients();
    if (clients.auth || clients.database || clients.storage || clients.remoteConfig || clients.analytics || clients.messaging)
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
    if (!clients.auth) {
        // The accounts client can keep the signed-in account's refresh token
        // in a file of its own, in clear. The app does not want it: every
        // start signs in again from the saved sign-in, which is encrypted and
        // forgotten once refused. The client keeps nothing, and a file left
        // by an earlier version goes.
        ForgetKeptSession(clients.privateDataFolder);
        // Filling the slot makes the file check above a one-time step. If there is no scene the
        // slot stays empty, and the next call repeats both.
        clients.auth = std::make_unique<firebase::auth::AuthClient>(clients.config, CurrentScene(), std::string());
    }
    return *clients.auth;
}

firebase::database::DatabaseClient& FirebaseServices::Database() {
    auto& clients = Clients();
    if (!clients.database) {
        // This may create the accounts client. Its address stays good for the database client
        // because the slot is never refilled and is emptied last.
        auto& auth = Auth();
        clients.database = std::make_unique<firebase::database::DatabaseClient>(clients.config, CurrentScene(), &auth);
    }
    return *clients.database;
}

firebase::storage::StorageClient& FirebaseServices::Storage() {
    auto& clients = Clients();
    if (!clients.storage) {
        // The file-store client borrows the accounts client in the same way, so the two must share
        // the teardown order of RunClients.
        auto& auth = Auth();
        clients.storage = std::make_unique<firebase::storage::StorageClient>(clients.config, CurrentScene(), &auth);
    }
    return *clients.storage;
}

firebase::remoteconfig::RemoteConfigClient& FirebaseServices::RemoteConfig() {
    auto& clients = Clients();
    // Remote configuration and analytics both take their id from AppInstanceId, so they present
    // the same installation.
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

firebase::messaging::MessagingClient& FirebaseServices::Messaging() {
    auto& clients = Clients();
    if (!clients.messaging) {
        auto& auth = Auth();
        clients.messaging = std::make_unique<firebase::messaging::MessagingClient>(
            clients.config, CurrentScene(), &auth, clients.privateDataFolder, AppInstanceId());
        if (!clients.config.PushUrl.empty()) clients.messaging->Start();
    }
    return *clients.messaging;
}

const std::string& FirebaseServices::AppInstanceId() {
    auto& clients = Clients();
    if (!clients.appInstanceId.empty()) return clients.appInstanceId;
    // With a private folder the id is read back or created there, and so survives restarts.
    // Without one a fresh id is made that lasts for this run only.
    auto status = clients.privateDataFolder.empty()
                      ? platform::InstallationId::Fresh(&clients.appInstanceId)
                      : platform::InstallationId::LoadOrCreate(clients.privateDataFolder, &clients.appInstanceId);
    // A bad status is a warning, not a stop. If the id is still empty, the next call tries again.
    if (!status.Ok()) engine::Debug::LogWarning("[FirebaseServices] " + status.Message);
    return clients.appInstanceId;
}

#pragma once
// The backend clients of this run, built from the project configuration (the
// settings' "Firebase" section): accounts, database, file store, remote
// configuration, analytics and push. Every backend service of the app reaches the
// hosted services through these; the database and file-store clients send the
// ID token of the accounts client's signed-in account.
//
// The clients are made on first use for the current scene and belong to the
// run: they end with it. Configure before the services start.

#include <string>

#include "firebase/FirebaseConfig.h"

namespace firebase::auth {
class AuthClient;
}
namespace firebase::database {
class DatabaseClient;
}
namespace firebase::storage {
class StorageClient;
}
namespace firebase::remoteconfig {
class RemoteConfigClient;
}
namespace firebase::analytics {
class AnalyticsClient;
}
namespace firebase::messaging {
class MessagingClient;
}

class FirebaseServices {
public:
    // privateDataFolder: where this installation's id is kept (created on
    // first use). The accounts client keeps no session there: the saved
    // sign-in signs the customer in again at each start.
    static void Configure(firebase::FirebaseConfig config, std::string privateDataFolder);
    static const firebase::FirebaseConfig& Config();
    // Configured for this run (a run that never configured talks to nothing).
    static bool IsConfigured();

    static firebase::auth::AuthClient& Auth();
    static firebase::database::DatabaseClient& Database();
    static firebase::storage::StorageClient& Storage();
    static firebase::remoteconfig::RemoteConfigClient& RemoteConfig();
    static firebase::analytics::AnalyticsClient& Analytics();
    // This installation's push client, started when made (registration and
    // the delivery stream); it sends with the accounts client's ID token
    // when no server key is given. Without a push address it stays idle.
    static firebase::messaging::MessagingClient& Messaging();

    // The id of this installation sent with remote-configuration fetches and
    // analytics: random, made on first start and kept in the private folder.
    static const std::string& AppInstanceId();
};

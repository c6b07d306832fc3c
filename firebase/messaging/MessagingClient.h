#pragma once
// The push client of this installation, over the backend's push service:
//   POST <PushUrl>/register?key=<ApiKey>  {"installationId", "refresh"} -> {"token"}
//   GET  <PushUrl>/stream?token=T&after=N  (event stream of this device's pushes)
//   POST <MessagingUrl>                    the legacy send endpoint
//
// Start registers (a token kept from an earlier run is handed over at once
// and used while the service cannot be reached), then holds the delivery
// stream open. A stream that drops, or that cannot open, opens again after
// 1 s, 2 s, 4 s ... (at most kMaxBackoffSeconds); a token the service no
// longer knows is replaced by registering again. The token and the number of
// the last push received are kept in the private folder (owner-only), so a
// reconnect, also in a later run, receives only what it has not seen, each
// push once.
//
// Notifications come on the main thread, in the pump stage of a frame.

#include <memory>
#include <string>

#include "firebase/Clock.h"
#include "firebase/FirebaseConfig.h"
#include "firebase/messaging/PushMessaging.h"

namespace engine {
class Scene;
}

namespace firebase::auth {
class AuthClient;
}

namespace firebase::messaging {

class MessagingClient final : public PushMessaging {
public:
    static constexpr double kMaxBackoffSeconds = 30;
    // A stream that delivers nothing (not even a keep-alive) for this long is reopened.
    static constexpr double kStreamIdleSeconds = 60;
    static constexpr const char* kTokenFileName = "push-token.json";

    // auth: whose ID token goes with sends that carry no server key (may be
    // null; it must outlive the client). privateFolder: where the token is
    // kept; empty keeps nothing. installationId: this installation's id.
    MessagingClient(FirebaseConfig config, engine::Scene& scene, auth::AuthClient* auth, std::string privateFolder,
                    std::string installationId);
    ~MessagingClient() override;
    MessagingClient(const MessagingClient&) = delete;
    MessagingClient& operator=(const MessagingClient&) = delete;

    // Registers and opens the delivery stream; a second call does nothing.
    void Start();
    // A new token for this installation (the old one stops working);
    // OnTokenReceived hears it too.
    engine::Task<std::string> RefreshToken();

    const std::string& Token() const override;
    engine::Task<bool> RequestPermission() override;
    engine::Task<platform::HttpResponse> Send(std::string messageJson, std::string serverKey) override;

    // The delivery stream is open.
    bool IsConnected() const;
    // Times the stream opened (the first time and after every drop).
    int Connections() const;

    const FirebaseConfig& Config() const;
    void SetClock(Clock clock);

    struct Impl;

private:
    std::shared_ptr<Impl> _impl;
};

} // namespace firebase::messaging

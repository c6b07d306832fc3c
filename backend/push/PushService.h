#pragma once
// The push service: device registration, delivery streams and the legacy
// send endpoint.
//
//   POST /push/v1/register?key=API_KEY   {"installationId": "<hex>", "refresh": false}
//        -> {"token": "<152 characters>"}   the installation's token (a new
//           one, and the old one void, with "refresh": true)
//   GET  /push/v1/stream?token=T[&after=N]   (Accept: text/event-stream)
//        one stream per device (a new one ends the old); it opens with
//        "event: open", then every kept push after N, then each push as it is
//        sent: "id: <number>\nevent: message\ndata: {"message_id", "from",
//        "data", "notification"}". Naming N acknowledges the pushes up to it,
//        which are then forgotten. 400 InvalidRegistration / 404 NotRegistered.
//   POST /fcm/send   the legacy send request and reply
//
// Who may send: "Authorization: key=<server key>" to any device, or
// "Authorization: Bearer <ID token>" of a signed-in customer to the shop's
// device only (a result "MismatchSenderId" for any other target). Anything
// else is refused with 401. A server-key send to one device may name its
// message id ("MessageId", in the id's form), so that the sender can store
// the message under it before pushing it.
//
// Everything runs on the network thread (the kept state is written through
// to the service's own SQLite file, see PushStore).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/database/StreamSink.h"
#include "backend/http/Route.h"
#include "backend/push/PushStore.h"

namespace backend::push {

// Where the database holds the shop device's token for the access rules
// (no customer may read or write it).
inline constexpr const char* kShopDevicePath = "/ShopDevice/Token";

struct PushOptions {
    std::filesystem::path file;          // the service's SQLite file
    std::string serverKey;               // the owner-only server key
    std::string configuredShopToken;     // the settings' "server_messenger_token"; empty (or no token): the shop device's own
    std::string apiKey;                  // required of registrations; empty: any key
    std::function<std::int64_t()> nowMs;
    const IdTokenVerifier* verifier = nullptr;
    std::function<void(const std::string&)> log;
};

class PushService final : public Service {
public:
    explicit PushService(PushOptions options);
    ~PushService() override;

    std::vector<Route> Routes() override;

    // The token of the backend's shop device.
    const std::string& ShopToken() const { return _shopToken; }

    // The handlers, for the routes and for tests.
    HttpResponse Send(const HttpRequest& request);
    HttpResponse Register(const HttpRequest& request);

    // Every second: a keep-alive on every stream each keepAliveSeconds.
    void Tick(std::int64_t nowSeconds, int keepAliveSeconds);
    // Ends every stream (the server stops).
    void CloseAll();
    std::size_t StreamCount() const { return _streams.size(); }
    const PushStore& Store() const { return _store; }

private:
    void OpenStream(HttpRequest&& request, std::shared_ptr<server::Exchange> exchange);
    std::int64_t NextMicros();
    void Deliver(const std::string& token, std::int64_t seq, const std::string& message);
    void EndStream(const std::string& token, const char* event);

    PushOptions _options;
    PushStore _store;
    std::string _shopToken;
    std::unordered_map<std::string, std::shared_ptr<database::StreamSink>> _streams; // token -> its stream
    std::unordered_map<database::StreamSink*, std::string> _tokenOfStream;
    std::int64_t _lastKeepAlive = 0;
    std::int64_t _lastMicros = 0;
};

} // namespace backend::push

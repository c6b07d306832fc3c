#include "backend/push/PushService.h"

#include <algorithm>
#include <set>

#include "backend/admin/AdminSecret.h"
#include "backend/common/GoogleApi.h"
#include "backend/common/JsonNesting.h"
#include "backend/database/StreamHub.h"
#include "backend/push/Delivery.h"
#include "backend/push/PushToken.h"
#include "backend/server/HttpServer.h"
#include "backend/server/RouteDispatcher.h"

namespace backend::push {

namespace {

// The payload a device may carry: "data" and "notification" together.
constexpr std::size_t kMaxPayloadBytes = 4096;
// Targets of one send ("registration_ids").
constexpr std::size_t kMaxTargets = 1000;

HttpResponse Unauthorized() {
    HttpResponse response;
    response.status = 401;
    response.contentType = "text/html; charset=UTF-8";
    response.body =
        "<HTML>\n<HEAD>\n<TITLE>The request's Authentication (Server-) Key contained an invalid or malformed "
        "FCM-Token (a.k.a. IID-Token).</TITLE>\n</HEAD>\n<BODY BGCOLOR=\"#FFFFFF\" TEXT=\"#000000\">\n"
        "<H1>The request's Authentication (Server-) Key contained an invalid or malformed FCM-Token (a.k.a. "
        "IID-Token).</H1>\n<H2>Error 401</H2>\n</BODY>\n</HTML>\n";
    return response;
}

HttpResponse BadRequest(const std::string& text) {
    HttpResponse response;
    response.status = 400;
    response.contentType = "text/plain; charset=UTF-8";
    response.body = text + "\n";
    return response;
}

HttpResponse DeviceError(int status, const char* error) {
    return HttpResponse::Json(status, nlohmann::json{{"error", error}}.dump());
}

// A data entry's text: strings as they are, anything else as its JSON.
std::string AsText(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::shared_ptr<const std::string> MessageFrame(std::int64_t seq, const std::string& message) {
    return std::make_shared<const std::string>("id: " + std::to_string(seq) + "\nevent: message\ndata: " + message +
                                               "\n\n");
}

} // namespace

PushService::PushService(PushOptions options)
    : _options(std::move(options)), _store(_options.file, _options.nowMs) {
    if (!_options.configuredShopToken.empty() && !IsWellFormedToken(_options.configuredShopToken)) {
        // Not a device token at all (a typing slip, a value of another kind):
        // registering it would make a device of a text no push client holds.
        if (_options.log)
            _options.log("error: the setting remoteConfig.server_messenger_token is not a registration token (" +
                         std::to_string(kTokenLength) +
                         " letters, digits, '-' and '_' with one ':'); it is ignored and the shop's device keeps the "
                         "token this backend made for it");
        _options.configuredShopToken.clear();
    }
    if (!_options.configuredShopToken.empty()) {
        _store.Assign(kShopInstallation, _options.configuredShopToken);
        _shopToken = _options.configuredShopToken;
    } else {
        _shopToken = _store.Register(kShopInstallation);
    }
}

PushService::~PushService() { CloseAll(); }

std::vector<Route> PushService::Routes() {
    return {
        {.methods = {"POST"},
         .pattern = "/fcm/send",
         .thread = RouteThread::Database,
         .handler = AnswerHandler([this](const HttpRequest& request) { return Send(request); })},
        {.methods = {"POST"},
         .pattern = "/push/v1/register",
         .thread = RouteThread::Database,
         .handler = AnswerHandler([this](const HttpRequest& request) { return Register(request); })},
        {.methods = {"GET"},
         .pattern = "/push/v1/stream",
         .thread = RouteThread::Database,
         .eventStream = true,
         .handler = ExchangeHandler([this](HttpRequest&& request, std::shared_ptr<server::Exchange> exchange) {
             OpenStream(std::move(request), std::move(exchange));
         })},
    };
}

HttpResponse PushService::Register(const HttpRequest& request) {
    if (auto refused = googleapi::CheckApiKey(request, _options.apiKey)) return *refused;
    const nlohmann::json body = ParseRequestJson(request.body);
    if (!body.is_object()) return DeviceError(400, "InvalidParameters");
    const auto installation = body.find("installationId");
    if (installation == body.end() || !installation->is_string()) return DeviceError(400, "InvalidParameters");
    const std::string id = installation->get<std::string>();
    const bool hex = !id.empty() && id.size() <= 64 &&
                     std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    if (!hex) return DeviceError(400, "InvalidParameters");
    const bool refresh = body.value("refresh", false);
    std::string token;
    if (refresh) {
        if (auto old = _store.TokenOf(id)) EndStream(*old, "revoked");
        token = _store.Refresh(id);
    } else {
        token = _store.Register(id);
    }
    return HttpResponse::Json(200, nlohmann::json{{"token", token}}.dump());
}

HttpResponse PushService::Send(const HttpRequest& request) {
    const std::string* authorization = request.Header("authorization");
    bool serverKey = false;
    if (authorization && authorization->rfind("key=", 0) == 0) {
        serverKey = admin::SecretsEqual(authorization->substr(4), _options.serverKey);
        if (!serverKey) return Unauthorized();
    } else {
        const std::string idToken = server::BearerToken(request);
        if (idToken.empty() || !_options.verifier || !_options.verifier->Verify(idToken)) return Unauthorized();
    }

    const nlohmann::json body = ParseRequestJson(request.body);
    if (!body.is_object()) return BadRequest("JSON_PARSING_ERROR: Unexpected character or end of input.");
    std::vector<std::string> targets;
    if (auto to = body.find("to"); to != body.end()) {
        if (!to->is_string()) return BadRequest("Field \"to\" must be a JSON string: " + to->dump());
        targets.push_back(to->get<std::string>());
    } else if (auto ids = body.find("registration_ids"); ids != body.end()) {
        if (!ids->is_array()) return BadRequest("Field \"registration_ids\" must be a JSON array: " + ids->dump());
        if (ids->size() > kMaxTargets) return BadRequest("Number of messages on bulk (" + std::to_string(ids->size()) +
                                                         ") exceeds maximum allowed (1000)");
        for (const auto& id : *ids) targets.push_back(AsText(id));
    } else {
        return BadRequest("to");
    }
    auto data = body.find("data");
    if (data != body.end() && !data->is_null() && !data->is_object())
        return BadRequest("Field \"data\" must be a JSON array: " + data->dump());
    auto notification = body.find("notification");
    if (notification != body.end() && !notification->is_null() && !notification->is_object())
        return BadRequest("Field \"notification\" must be a JSON object: " + notification->dump());
    std::int64_t ttl = kMaxTimeToLiveSeconds;
    if (auto t = body.find("time_to_live"); t != body.end()) {
        if (!t->is_number_integer()) return BadRequest("Field \"time_to_live\" must be a JSON number: " + t->dump());
        ttl = t->get<std::int64_t>();
    }

    nlohmann::ordered_json delivery = MakeDelivery(body);
    const bool tooBig = delivery["data"].dump().size() + (delivery.contains("notification") ? delivery["notification"].dump().size() : 0) >
                        kMaxPayloadBytes;
    std::string namedId;
    if (serverKey && targets.size() == 1)
        if (auto id = body.find("MessageId"); id != body.end() && id->is_string() && IsWellFormedMessageId(id->get<std::string>()))
            namedId = id->get<std::string>();

    nlohmann::ordered_json results = nlohmann::ordered_json::array();
    int success = 0;
    int failure = 0;
    for (const std::string& token : targets) {
        const char* error = nullptr;
        if (token.empty()) error = "MissingRegistration";
        else if (!IsWellFormedToken(token)) error = "InvalidRegistration";
        else if (!_store.IsRegistered(token)) error = "NotRegistered";
        else if (!serverKey && token != _shopToken) error = "MismatchSenderId";
        else if (tooBig) error = "MessageTooBig";
        else if (ttl < 0 || ttl > kMaxTimeToLiveSeconds) error = "InvalidTtl";
        if (error) {
            ++failure;
            results.push_back({{"error", error}});
            continue;
        }
        const std::string id = namedId.empty() ? MakeMessageId(NextMicros()) : namedId;
        delivery["message_id"] = id;
        const std::string message = delivery.dump();
        const bool connected = _streams.count(token) != 0;
        // A push with no time to live goes now or never.
        if (ttl > 0 || connected) {
            const std::int64_t seq = _store.Keep(token, message, ttl);
            if (connected) Deliver(token, seq, message);
        }
        ++success;
        results.push_back({{"message_id", id}});
    }
    nlohmann::ordered_json reply;
    reply["multicast_id"] = RandomId();
    reply["success"] = success;
    reply["failure"] = failure;
    reply["canonical_ids"] = 0;
    reply["results"] = std::move(results);
    return HttpResponse::Json(200, reply.dump());
}

void PushService::OpenStream(HttpRequest&& request, std::shared_ptr<server::Exchange> exchange) {
    const std::string* tokenText = request.Query("token");
    const std::string token = tokenText ? *tokenText : std::string();
    if (!IsWellFormedToken(token)) return exchange->Reply(DeviceError(400, "InvalidRegistration"));
    if (!_store.IsRegistered(token)) return exchange->Reply(DeviceError(404, "NotRegistered"));
    std::int64_t after = 0;
    const std::string* afterText = request.Query("after");
    if (!afterText) afterText = request.Header("last-event-id");
    if (afterText && !afterText->empty()) {
        try {
            after = std::max<std::int64_t>(0, std::stoll(*afterText));
        } catch (const std::exception&) {
            return exchange->Reply(DeviceError(400, "InvalidParameters"));
        }
    }
    EndStream(token, "replaced");
    _store.Acknowledge(token, after);
    auto sink = exchange->StartStream([this](database::StreamSink* gone) {
        auto it = _tokenOfStream.find(gone);
        if (it == _tokenOfStream.end()) return;
        auto stream = _streams.find(it->second);
        if (stream != _streams.end() && stream->second.get() == gone) _streams.erase(stream);
        _tokenOfStream.erase(it);
    });
    _streams[token] = sink;
    _tokenOfStream[sink.get()] = token;
    sink->Send(database::MakeFrame("open", "null"));
    for (const auto& pending : _store.PendingAfter(token, after)) sink->Send(MessageFrame(pending.seq, pending.message));
}

// Ids of one backend increase strictly, so they sort in the order of sending.
std::int64_t PushService::NextMicros() {
    _lastMicros = std::max(_lastMicros + 1, _options.nowMs() * 1000);
    return _lastMicros;
}

void PushService::Deliver(const std::string& token, std::int64_t seq, const std::string& message) {
    auto it = _streams.find(token);
    if (it != _streams.end()) it->second->Send(MessageFrame(seq, message));
}

void PushService::EndStream(const std::string& token, const char* event) {
    auto it = _streams.find(token);
    if (it == _streams.end()) return;
    auto sink = it->second;
    _streams.erase(it);
    _tokenOfStream.erase(sink.get());
    sink->Send(database::MakeFrame(event, "null"));
    sink->Close();
}

void PushService::Tick(std::int64_t nowSeconds, int keepAliveSeconds) {
    if (_lastKeepAlive == 0) _lastKeepAlive = nowSeconds;
    if (nowSeconds - _lastKeepAlive < keepAliveSeconds) return;
    _lastKeepAlive = nowSeconds;
    if (_streams.empty()) return;
    auto frame = database::MakeFrame("keep-alive", "null");
    for (auto& [token, sink] : _streams) sink->Send(frame);
}

void PushService::CloseAll() {
    std::vector<std::string> tokens;
    for (auto& [token, sink] : _streams) tokens.push_back(token);
    for (auto& token : tokens) EndStream(token, "cancel");
}

} // namespace backend::push

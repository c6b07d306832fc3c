#include "backend/functions/FunctionsService.h"

#include <chrono>
#include <cstdio>
#include <cctype>
#include <exception>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace backend::functions {
namespace {

constexpr std::size_t kMaxTypeNameLength = 64;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The nested braces build {"error":{"message":"..."}}, with the message escaped by dump.
HttpResponse Error(int status, const std::string& message) {
    return HttpResponse::Json(status, nlohmann::ordered_json{{"error", {{"message", message}}}}.dump());
}

// A type name: letters and underscores only, so the digits that follow are
// the whole numeric part of the id.
bool IsTypeName(const std::string& text) {
    if (text.empty() || text.size() > kMaxTypeNameLength) return false;
    for (char c : text) {
        // Plain ranges are used because the answer of isalpha depends on the locale.
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter) return false;
    }
    return true;
}

// The account an "Authorization: Bearer <ID token>" header speaks for.
std::optional<AuthClaims> Caller(const HttpRequest& request, const IdTokenVerifier* verifier) {
    // Without a verifier nobody counts as signed in, so every otherwise valid call ends in 401.
    const std::string* header = request.Header("authorization");
    constexpr std::string_view scheme = "bearer ";
    // The header must be longer than the 7 characters of the scheme, which also keeps the loop
    // below within it.
    if (!header || !verifier || header->size() <= scheme.size()) return std::nullopt;
    // The scheme matches in any letter case; the cast is needed because tolower is undefined for
    // negative char values.
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>((*header)[i])) != scheme[i]) return std::nullopt;
    return verifier->Verify(header->substr(scheme.size()));
}

} // namespace

// The context is kept by reference and must outlive the service. An empty clock falls back to the
// system time; passing one in makes the times predictable.
FunctionsService::FunctionsService(const ServiceContext& context, Clock clock)
    : _context(context), _clock(clock ? std::move(clock) : Clock(NowMs)), _counter(context.dataDir) {}

std::vector<Route> FunctionsService::Routes() {
    return {
        {.methods = {"GET"},
         .pattern = "/functions/GenerateId",
         .thread = RouteThread::Functions,
         .handler = Guarded(&FunctionsService::GenerateId)},
        {.pattern = "/functions/GenerateId",
         .thread = RouteThread::Functions,
         .handler = AnswerHandler([](const HttpRequest&) { return Error(405, "GenerateId is called with GET."); })},
        {.pattern = "/functions/{name...}", .thread = RouteThread::Functions, .handler = AnswerHandler([](const HttpRequest& request) {
             return Error(404, "Function not found: " + request.Param("name"));
         })},
    };
}

// The returned handler captures this, so the service must outlive its routes.
AnswerHandler FunctionsService::Guarded(HttpResponse (FunctionsService::*handler)(const HttpRequest&)) {
    return [this, handler](const HttpRequest& request) {
        try {
            return (this->*handler)(request);
        } catch (const std::exception& failure) {
            // The details go to the log, if there is one, while the client gets a fixed text.
            if (_context.log) _context.log(std::string("functions: internal error: ") + failure.what());
            return Error(500, "Internal error.");
        }
    };
}

HttpResponse FunctionsService::GenerateId(const HttpRequest& request) {
    const std::string* text = request.Query("text");
    if (!text) return Error(400, "GenerateId needs the parameter text=<type name>.");
    if (!IsTypeName(*text)) return Error(400, "text must be a type name of letters and underscores.");
    if (!Caller(request, _context.verifier))
        return Error(401, "GenerateId needs a signed-in caller: send \"Authorization: Bearer <ID token>\".");

    std::int64_t now = _clock();
    std::int64_t number = _counter.Next(now);
    char digits[32];
    // The width is a minimum: 42 becomes 0000000000000042, and a longer number is not cut. The 32
    // characters hold any 64-bit value with its sign.
    std::snprintf(digits, sizeof digits, "%0*lld", kIdDigits, static_cast<long long>(number));
    // The ordered type keeps Id ahead of CreatedOn, which is the same time the counter was given.
    nlohmann::ordered_json reply = {{"Id", *text + digits}, {"CreatedOn", now}};
    return HttpResponse::Json(200, reply.dump());
}

} // namespace backend::functions

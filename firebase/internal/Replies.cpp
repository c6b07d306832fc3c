/*
 * Gives the service clients their common steps: running work each frame, building addresses,
 * reading replies and attaching an ID token. The reply readers build on each other: ReadApiError
 * starts from ParseObject, and DescribeStatus uses Excerpt. Malformed JSON comes back as an empty
 * optional, so callers test the result instead of catching exceptions.
 */
#include "firebase/internal/Replies.h"

#include <memory>

#include "engine/core/Scene.h"
#include "firebase/FirebaseError.h"
#include "firebase/auth/AuthClient.h"
#include "platform/http/HttpRequest.h"

namespace firebase::detail {

void EveryFrame(engine::Scene& scene, std::function<bool()> fn) {
    // The hook needs its own id to remove itself, but AddHook returns that id only after the
    // lambda is built; the shared cell is filled afterwards and read by the lambda.
    auto id = std::make_shared<engine::Scene::HookId>(0);
    engine::Scene* owner = &scene;
    *id = scene.AddHook(engine::FrameStage::Pump, [owner, id, fn = std::move(fn)] {
        if (!fn()) owner->RemoveHook(*id);
    });
}

std::string TrimSlashes(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

// Splits before encoding, so the separators never pass through UrlEncode. Empty segments are
// dropped: "/a//b/" is trimmed to "a//b" and comes out as "a/b".
std::string EncodePath(std::string_view path) {
    std::string trimmed = TrimSlashes(path);
    std::string out;
    std::size_t start = 0;
    while (start <= trimmed.size()) {
        std::size_t slash = trimmed.find('/', start);
        if (slash == std::string::npos) slash = trimmed.size();
        if (slash > start) {
            if (!out.empty()) out += '/';
            out += platform::UrlEncode(std::string_view(trimmed).substr(start, slash - start));
        }
        // After the last segment this is size + 1, which ends the loop; an empty path makes one
        // pass and adds nothing.
        start = slash + 1;
    }
    return out;
}

// Strips every slash at the joint, so "x//" and "/y" give "x/y"; an empty rest leaves "x/".
std::string JoinUrl(std::string_view base, std::string_view rest) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    std::string out(base);
    out += '/';
    out += rest;
    return out;
}

std::optional<engine::json::Json> ParseObject(std::string_view body) {
    // The last argument turns exceptions off: bad text yields a discarded value. Valid JSON that
    // is an array or a number is refused as well.
    auto parsed = engine::json::Json::parse(body.begin(), body.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

std::string Excerpt(std::string_view text, std::size_t max) {
    std::string out;
    for (char c : text.substr(0, max)) {
        // Without the cast, bytes from 0x80 up could be negative and count as control characters,
        // which would blank out UTF-8 text.
        unsigned char u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7f) ? ' ' : c;
    }
    if (text.size() > max) out += "...";
    return out;
}

std::string DescribeStatus(const platform::HttpResponse& response) {
    std::string text = "HTTP " + std::to_string(response.Status);
    if (!response.Body.empty()) text += ": " + Excerpt(response.Body);
    return text;
}

// Gives nothing only when there is no "error" object. Members that are missing or of the wrong
// type keep their defaults, so a caller must expect Code 0 or empty texts.
std::optional<ApiError> ReadApiError(std::string_view body) {
    auto doc = ParseObject(body);
    if (!doc) return std::nullopt;
    auto error = doc->find("error");
    if (error == doc->end() || !error->is_object()) return std::nullopt;
    ApiError out;
    auto code = error->find("code");
    if (code != error->end() && code->is_number_integer()) out.Code = code->get<int>();
    auto message = error->find("message");
    if (message != error->end() && message->is_string()) out.Message = message->get<std::string>();
    auto errors = error->find("errors");
    // The emptiness test has to precede the access to element 0; only the first entry supplies the
    // reason.
    if (errors != error->end() && errors->is_array() && !errors->empty() && (*errors)[0].is_object()) {
        auto reason = (*errors)[0].find("reason");
        if (reason != (*errors)[0].end() && reason->is_string()) out.Reason = reason->get<std::string>();
    }
    return out;
}

engine::Failure NetworkFailure(std::string_view what, const platform::HttpResponse& response) {
    return MakeFailure(ErrorCode::NetworkRequestFailed, std::string(what) + ": " + response.Error);
}

// send may run before this returns (no client, or a fresh token) or later, once the refresh ends,
// so callers must cope with both.
void WithIdToken(auth::AuthClient* auth, bool forceRefresh, std::function<void(const std::string&)> send) {
    if (!auth) {
        send("");
        return;
    }
    if (!forceRefresh) {
        if (auto fresh = auth->FreshIdToken()) {
            send(*fresh);
            return;
        }
    }
    // The held token is copied now because the signed-in user may have changed or gone when the
    // refresh finishes.
    const auth::User* user = auth->CurrentUser();
    std::string held = user ? user->IdToken : std::string();
    auth->GetIdToken(forceRefresh).ContinueWith([held = std::move(held), send = std::move(send)](engine::Task<std::string> task) {
        send(task.IsCompletedSuccessfully() ? task.Result() : held);
    });
}

} // namespace firebase::detail

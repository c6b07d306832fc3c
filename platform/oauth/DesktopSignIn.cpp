#include "platform/oauth/DesktopSignIn.h"

#include <nlohmann/json.hpp>

#include "engine/log/Debug.h"
#include "engine/tasks/Task.h"
#include "platform/host/Browser.h"
#include "platform/http/HttpClient.h"

namespace platform::oauth {
namespace {

constexpr const char* kRedirectPath = "/oauth2/callback";

std::string Page(const std::string& title, const std::string& text) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head>\n<body><h1>" + title +
           "</h1>\n<p>" + text + "</p>\n</body></html>\n";
}

SignInOutcome Failed(std::string error) {
    SignInOutcome outcome;
    outcome.Outcome = SignInOutcome::Kind::Failed;
    outcome.Error = std::move(error);
    return outcome;
}

} // namespace

std::string DesktopSignIn::AuthorizationAddressFor(const OAuthClient& client, const std::string& redirectUri,
                                                   const std::string& state, const std::string& challenge) {
    const FormFields query = {{"response_type", "code"},     {"client_id", client.ClientId},
                              {"redirect_uri", redirectUri}, {"scope", client.Scope},
                              {"state", state},              {"code_challenge", challenge},
                              {"code_challenge_method", "S256"}};
    return client.AuthorizeUrl + (client.AuthorizeUrl.find('?') == std::string::npos ? "?" : "&") + FormEncode(query);
}

DesktopSignIn::DesktopSignIn(OAuthClient client, OnFinished onFinished, const std::string& state)
    : _client(std::move(client)), _onFinished(std::move(onFinished)), _pkce(Pkce::Make()), _pending(state),
      _deadline(std::chrono::steady_clock::now() + kAnswerDeadline) {}

DesktopSignIn::~DesktopSignIn() { *_alive = false; }

std::unique_ptr<DesktopSignIn> DesktopSignIn::Start(OAuthClient client, OnFinished onFinished) {
    const std::string state = RandomState();
    std::unique_ptr<DesktopSignIn> flow(new DesktopSignIn(std::move(client), std::move(onFinished), state));
    engine::Status status;
    DesktopSignIn* self = flow.get();
    flow->_listener = LoopbackRedirect::Open(kRedirectPath, [self](const auto& query) { return self->OnRedirect(query); }, status);
    if (!flow->_listener) {
        flow->Finish(Failed("The sign-in cannot receive its answer: " + status.Message));
        return flow;
    }
    flow->_redirectUri = flow->_listener->RedirectUri();
    flow->_address = AuthorizationAddressFor(flow->_client, flow->_redirectUri, state, flow->_pkce.Challenge);
    if (auto opened = Browser::Open(flow->_address); !opened.Ok()) {
        flow->_listener->Close();
        flow->Finish(Failed("The sign-in page could not be opened: " + opened.Message));
    }
    return flow;
}

void DesktopSignIn::Poll() {
    if (_finished) return;
    if (_listener) _listener->Poll();
    if (!_finished && !_exchanging && std::chrono::steady_clock::now() > _deadline)
        Finish(Failed("The sign-in page was not answered in time"));
    // Closed here, not in Finish: Finish may run inside the listener's own poll.
    if (_finished && _listener) _listener->Close();
}

void DesktopSignIn::Abandon() {
    _finished = true;
    _onFinished = nullptr;
    if (_listener) _listener->Close();
}

LoopbackRedirect::Reply DesktopSignIn::OnRedirect(const std::map<std::string, std::string>& query) {
    AuthorizationAnswer answer = _pending.Accept(query);
    switch (answer.Outcome) {
    case AuthorizationAnswer::Kind::Refused:
        engine::Debug::LogWarning("[Sign-in] Refused an answer at the redirect address: " + answer.Error);
        return {400, Page("Not this sign-in", "This answer is not for the sign-in that is waiting."), false};
    case AuthorizationAnswer::Kind::Cancelled: {
        SignInOutcome outcome;
        outcome.Outcome = SignInOutcome::Kind::Cancelled;
        outcome.Error = answer.Error;
        Finish(std::move(outcome));
        return {200, Page("Sign-in cancelled", "You can close this window and go back to the app."), true};
    }
    case AuthorizationAnswer::Kind::Failed:
        Finish(Failed("The provider refused the sign-in: " + answer.Error));
        return {200, Page("Sign-in failed", "The provider refused the sign-in. You can close this window."), true};
    case AuthorizationAnswer::Kind::Code:
        Exchange(answer.Code);
        return {200, Page("Signed in", "You can close this window and go back to the app."), true};
    }
    return {400, Page("Not this sign-in", ""), false};
}

void DesktopSignIn::Exchange(const std::string& code) {
    _exchanging = true;
    HttpClient* http = HttpClient::Current();
    if (!http) {
        Finish(Failed("No web client runs"));
        return;
    }
    const FormFields form = {{"grant_type", "authorization_code"}, {"code", code}, {"redirect_uri", _redirectUri},
                             {"client_id", _client.ClientId},       {"code_verifier", _pkce.Verifier}};
    std::weak_ptr<bool> alive = _alive;
    http->Start(HttpRequest::PostForm(_client.TokenUrl, form), [this, alive](const HttpResponse& response) {
        if (alive.expired()) return;
        auto reply = nlohmann::json::parse(response.Body, nullptr, false);
        const bool object = reply.is_object();
        if (response.IsSuccess() && object && reply.contains("access_token") && reply["access_token"].is_string()) {
            SignInOutcome outcome;
            outcome.Outcome = SignInOutcome::Kind::SignedIn;
            outcome.AccessToken = reply["access_token"].get<std::string>();
            Finish(std::move(outcome));
            return;
        }
        std::string why = response.NetworkFailed() ? response.Error : "HTTP " + std::to_string(response.Status);
        if (object && reply.contains("error") && reply["error"].is_string()) {
            why = reply["error"].get<std::string>();
            if (reply.contains("error_description") && reply["error_description"].is_string())
                why += ": " + reply["error_description"].get<std::string>();
        }
        Finish(Failed("The code could not be exchanged: " + why));
    });
}

void DesktopSignIn::Finish(SignInOutcome outcome) {
    if (_finished) return;
    _finished = true;
    auto onFinished = std::move(_onFinished);
    _onFinished = nullptr;
    if (!onFinished) return;
    // Never from inside Start or the listener's poll: the caller may drop this flow in it.
    engine::PostToMainThread([onFinished = std::move(onFinished), outcome = std::move(outcome)] { onFinished(outcome); });
}

} // namespace platform::oauth

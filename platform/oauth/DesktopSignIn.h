#pragma once
// One sign-in with an OAuth 2.0 provider as a desktop app does it (RFC 8252):
// the authorization address (with a fresh state and a PKCE challenge) opens
// in the browser, the answer comes back to a one-shot loopback listener, and
// the code is exchanged for an access token with the PKCE verifier. Poll it
// from the frame loop until it is no longer open; onFinished is called once,
// on the main thread, and never from inside Start.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/oauth/AuthorizationAnswer.h"
#include "platform/oauth/LoopbackRedirect.h"
#include "platform/oauth/Pkce.h"

namespace platform::oauth {

struct OAuthClient {
    std::string ClientId;
    std::string AuthorizeUrl; // the provider's authorization page
    std::string TokenUrl;
    std::string Scope;        // blank-separated
};

struct SignInOutcome {
    enum class Kind { SignedIn, Cancelled, Failed };
    Kind Outcome = Kind::Failed;
    std::string AccessToken;
    std::string Error; // why it failed or what the provider said on a cancel
};

class DesktopSignIn {
public:
    using OnFinished = std::function<void(const SignInOutcome&)>;
    // How long the browser page may stay unanswered before the sign-in gives up.
    static constexpr std::chrono::minutes kAnswerDeadline{10};

    // Opens the listener and the browser. A failure to do either is reported
    // through onFinished in a later frame.
    static std::unique_ptr<DesktopSignIn> Start(OAuthClient client, OnFinished onFinished);
    ~DesktopSignIn();

    // Serves the listener, watches the deadline. Never blocks.
    void Poll();
    // Waiting for the browser or for the code exchange.
    bool IsOpen() const { return !_finished; }
    // Ends it as cancelled (a new sign-in replaces this one); onFinished is not called.
    void Abandon();
    const std::string& AuthorizationAddress() const { return _address; }

    // The authorization address for a request (built from its parts; for tests).
    static std::string AuthorizationAddressFor(const OAuthClient& client, const std::string& redirectUri,
                                               const std::string& state, const std::string& challenge);

private:
    DesktopSignIn(OAuthClient client, OnFinished onFinished, const std::string& state);
    LoopbackRedirect::Reply OnRedirect(const std::map<std::string, std::string>& query);
    void Exchange(const std::string& code);
    void Finish(SignInOutcome outcome);

    OAuthClient _client;
    OnFinished _onFinished;
    Pkce _pkce;
    PendingAuthorization _pending;
    std::unique_ptr<LoopbackRedirect> _listener;
    std::string _redirectUri;
    std::string _address;
    std::chrono::steady_clock::time_point _deadline;
    bool _exchanging = false;
    bool _finished = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace platform::oauth

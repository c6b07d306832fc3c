#pragma once
// The signed-in account as the records see it: the account, its profile, this
// installation's id and push token, and signing in with a saved address. By
// default the accounts and messaging services of the run.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/Bases/RunService.h"
#include "engine/tasks/Task.h"

namespace firebase::auth {
struct User;
}
class ProfileData;

// Who is signed in.
struct AccountIdentity {
    std::string UserId;
    std::string Email;
};

class IAccountSession {
public:
    using OnSignInFinished = std::function<void(const engine::Task<firebase::auth::User>&)>;

    virtual ~IAccountSession() = default;
    // The accounts service of the run is there. It is never made for these
    // reads: without it there is no account, no profile and nothing is kept.
    virtual bool HasAccounts() const = 0;
    // The signed-in account; nothing without one.
    virtual std::optional<AccountIdentity> SignedInUser() const = 0;
    // The signed-in customer's profile (empty until loaded or made).
    virtual std::shared_ptr<ProfileData> Profile() const = 0;
    virtual void SetProfile(std::shared_ptr<ProfileData> profile) = 0;

    // The id of this installation (random, kept across starts).
    virtual std::string InstallationId() const = 0;
    // This device's push registration token; empty while there is none.
    virtual std::string PushRegistrationToken() const = 0;

    // The id of the signed-in profile; empty when there is none. Asks the
    // accounts service, which is made for the run when it is not there yet.
    virtual std::string SignedInProfileId() = 0;
    // Signs in by e-mail address and password through the accounts service
    // (made for the run when needed); false when there is no such service.
    virtual bool SignInViaEmail(const std::string& email, const std::string& password, OnSignInFinished onFinished) = 0;

    static IAccountSession& Default();
};

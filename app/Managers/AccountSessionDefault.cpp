// The signed-in account as the records see it, supplied by the accounts and
// messaging services of the run.

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Managers/PushTokenAccess.h"
#include "app/Records/IAccountSession.h"
#include "app/Records/ProfileData.h"

namespace {

// Keeps no state of its own: calls about the account look up the authentication manager afresh, so
// the session can outlive a manager or exist before one.
class ManagerAccountSession final : public IAccountSession {
public:
    bool HasAccounts() const override { return Running() != nullptr; }

    // Needs both a running manager and a signed-in user; otherwise there is no identity.
    std::optional<AccountIdentity> SignedInUser() const override {
        auto* auth = Running();
        if (!auth || !auth->User) return std::nullopt;
        return AccountIdentity{auth->User->UserId, auth->User->Email};
    }

    std::shared_ptr<ProfileData> Profile() const override {
        auto* auth = Running();
        return auth ? auth->ProfileData : nullptr;
    }

    // Without a running manager the profile is dropped.
    void SetProfile(std::shared_ptr<ProfileData> profile) override {
        if (auto* auth = Running()) auth->ProfileData = std::move(profile);
    }

    std::string InstallationId() const override { return FirebaseServices::AppInstanceId(); }

    std::string PushRegistrationToken() const override { return push_token::CurrentRegistrationToken(); }

    // An empty string stands for no manager or no profile yet.
    std::string SignedInProfileId() override {
        auto* auth = FirebaseAuthenticationManager::Instance();
        return auth && auth->ProfileData ? auth->ProfileData->Id() : std::string();
    }

    // True means only that the sign-in was started; its outcome goes to onFinished. On false
    // nothing was started and onFinished is not called.
    bool SignInViaEmail(const std::string& email, const std::string& password, OnSignInFinished onFinished) override {
        auto* auth = FirebaseAuthenticationManager::Instance();
        if (!auth) return false;
        auth->SignInViaEmail(email, password, std::move(onFinished));
        return true;
    }

private:
    // Checks InstanceReady() first, so callers get null until the manager has reported ready.
    static FirebaseAuthenticationManager* Running() {
        return FirebaseAuthenticationManager::InstanceReady() ? FirebaseAuthenticationManager::Instance() : nullptr;
    }
};

} // namespace

IAccountSession& IAccountSession::Default() {
    static ManagerAccountSession session;
    return session;
}

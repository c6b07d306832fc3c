#pragma once
// The accounts of the run as the records see them, with this device's push
// token set by the test instead of the messaging service's.

#include <memory>
#include <optional>
#include <string>

#include "app/Records/IAccountSession.h"

namespace testing_app {

class DeviceTokenSession final : public IAccountSession {
public:
    std::string Token;

    // Installed for the run while it lives.
    explicit DeviceTokenSession(std::string token) : Token(std::move(token)) { RunService<IAccountSession>::Install(this); }
    ~DeviceTokenSession() override { RunService<IAccountSession>::Install(nullptr); }

    bool HasAccounts() const override { return Default().HasAccounts(); }
    std::optional<AccountIdentity> SignedInUser() const override { return Default().SignedInUser(); }
    std::shared_ptr<ProfileData> Profile() const override { return Default().Profile(); }
    void SetProfile(std::shared_ptr<ProfileData> profile) override { Default().SetProfile(std::move(profile)); }
    std::string InstallationId() const override { return Default().InstallationId(); }
    std::string PushRegistrationToken() const override { return Token; }
    std::string SignedInProfileId() override { return Default().SignedInProfileId(); }
    bool SignInViaEmail(const std::string& email, const std::string& password, OnSignInFinished onFinished) override {
        return Default().SignInViaEmail(email, password, std::move(onFinished));
    }
};

} // namespace testing_app

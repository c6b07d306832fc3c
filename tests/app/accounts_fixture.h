#pragma once
// A run for the accounts tests: the real local backend (BackendTestRun), the
// real sign-in, registration and password-reset templates, the other panels
// as bare panels, the database service with its first loading pass done, and
// a local-file key. The authentication service is placed but not set up:
// a test calls Initialize() when it wants the notifications and the saved
// sign-in.

#include <string>

#include "backend_fixture.h"

class FirebaseAuthenticationManager;
class LoginPanel;
class RegisterPanel;
class ForgotPasswordPanel;
namespace engine {
class InputField;
class Text;
} // namespace engine

namespace testing_app {

class AccountsRun {
public:
    explicit AccountsRun(BackendRunOptions options = {});
    ~AccountsRun();

    BackendTestRun& Backend() { return _backend; }
    engine::MemoryLogSink& Log() { return _backend.Log(); }
    bool PumpUntil(const std::function<bool()>& done, double realSeconds = 10) { return _backend.PumpUntil(done, realSeconds); }

    FirebaseAuthenticationManager& Auth();
    LoginPanel& Login();
    RegisterPanel& Register();
    ForgotPasswordPanel& Forgot();
    bool Visible(const char* panelName);
    bool BusyShown();

    // An account made directly through the accounts client and signed out
    // again, so the app has not seen it.
    std::string MakeAccount(const std::string& email, const std::string& password);
    // Runs one loading pass over whatever is queued and waits until it is done.
    bool RunLoadingPass();

    static void Type(engine::InputField* input, const std::string& text);
    static std::string TextOf(engine::Text* text);

private:
    BackendTestRun _backend;
};

} // namespace testing_app

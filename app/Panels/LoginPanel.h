#pragma once
// The sign-in screen: e-mail and password. It checks that both are filled,
// hands the sign-in to the authentication service and shows what went wrong
// in its error label; a successful sign-in is followed by the service's own
// sign-in sequence, which replaces this screen with the home screen.

#include "app/Panels/AccountForm.h"
#include "app/Panels/BasePanel.h"
#include "engine/core/Ref.h"
#include "engine/tasks/Task.h"
#include "engine/widgets/Color.h"

namespace engine {
class InputField;
class Text;
} // namespace engine
namespace firebase::auth {
struct User;
}

class LoginPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(LoginPanel)

    engine::Ref<engine::InputField> EmailInputField;
    engine::Ref<engine::InputField> PasswordInputField;
    engine::Ref<engine::Text> ErrorValueText;

    void Initialize() override;
    // Empties the inputs and the error line (done at every sign-out).
    void ResetForm();

    // --- button actions ---
    void SignInViaEmail();
    void SignInViaFacebook();
    void SignInViaTwitter();
    void CreateNewUser();
    void ForgotPassword();

private:
    void OnSignInViaEmailFinished(const engine::Task<firebase::auth::User>& result);

    // The placeholders' normal colour; (0, 0, 0, 0) until the first check takes it.
    engine::Color _defaultColor = engine::Color::Clear();
    // The error line, watching the inputs from its first use on.
    account_form::ErrorLine& Error();
    account_form::ErrorLine _error;
};

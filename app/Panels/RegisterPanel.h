#pragma once
// The registration screen: name, phone number, e-mail, password and gender.
// It checks the inputs in that order, stopping at the first empty one, and
// has the authentication service create the account, save the sign-in on
// this device and store the new profile. Errors show in its error label.

#include "app/Panels/AccountForm.h"
#include "app/Panels/BasePanel.h"
#include "engine/core/Ref.h"
#include "engine/tasks/Task.h"
#include "engine/widgets/Color.h"

namespace engine {
class Dropdown;
class InputField;
class Text;
} // namespace engine
namespace firebase::auth {
struct User;
}

class RegisterPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(RegisterPanel)

    engine::Ref<engine::InputField> EmailInputField;
    engine::Ref<engine::InputField> PasswordInputField;
    engine::Ref<engine::InputField> PhoneNumberInputField;
    engine::Ref<engine::InputField> NameInputField;
    // The chosen option's index is the gender: 0 Male, 1 Female, 2 None.
    engine::Ref<engine::Dropdown> GenderDropdown;
    engine::Ref<engine::Text> ErrorValueText;

    void Initialize() override;
    // Empties the inputs and the error line, gender back to the first
    // option (done at every sign-out).
    void ResetForm();

    // --- button actions ---
    void Register();
    void RegisterWithFacebook();
    void RegisterWithTwitter();
    void GoToLogin();

private:
    void OnCreateNewUserFinished(const engine::Task<firebase::auth::User>& result);

    engine::Color _defaultColor = engine::Color::Clear();
    // The error line, watching the inputs from its first use on.
    account_form::ErrorLine& Error();
    account_form::ErrorLine _error;
};

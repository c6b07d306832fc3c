/*
 * Turns the filled form into one account request and shows a failure on the form itself. Register
 * passes the inputs through the account_form helpers, which share the error line and the
 * remembered input colour, then hands the texts to the authentication manager; the answer comes
 * back later in OnCreateNewUserFinished. Sign-out reaches ResetForm through a listener added in
 * Initialize. The Facebook and Twitter buttons give the manager the same error label.
 */
#include "app/Panels/RegisterPanel.h"

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Panels/AccountForm.h"
#include "app/Panels/LoginPanel.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"

account_form::ErrorLine& RegisterPanel::Error() {
    _error.Watch(ErrorValueText, {NameInputField, PhoneNumberInputField, EmailInputField, PasswordInputField});
    return _error;
}

void RegisterPanel::Initialize() {
    Error();
    if (auto* auth = FirebaseAuthenticationManager::Instance()) auth->OnSignedOut.AddListener(this, [this] { ResetForm(); });
    BasePanel::Initialize();
}

void RegisterPanel::ResetForm() {
    account_form::Reset(_defaultColor, {NameInputField, PhoneNumberInputField, EmailInputField, PasswordInputField}, Error());
    if (auto* gender = GenderDropdown.Get()) gender->SetValue(0);
}

void RegisterPanel::Register() {
    // Taken before the first check of this press has touched an input; Passed and ResetForm are
    // handed the same colour.
    account_form::CaptureDefaultColor(_defaultColor, EmailInputField);
    if (!account_form::Filled(NameInputField, Error(), "Nama tidak boleh kosong")) return;
    if (!account_form::Filled(PhoneNumberInputField, Error(), "Nomor telepon tidak boleh kosong")) return;
    if (!account_form::Filled(EmailInputField, Error(), "Email tidak boleh kosong")) return;
    if (!account_form::Filled(PasswordInputField, Error(), "Password tidak boleh kosong")) return;
    account_form::Passed(_defaultColor, {EmailInputField, PasswordInputField, NameInputField, PhoneNumberInputField}, Error());
    auto* auth = FirebaseAuthenticationManager::Instance();
    if (!auth) return;
    const int chosen = GenderDropdown ? GenderDropdown->Value() : 0;
    // An index outside 0 to 2 becomes None, so 3 or -1 never reaches the cast; a form without the
    // drop-down counts as option 0.
    const auto gender = chosen >= 0 && chosen <= 2 ? static_cast<Dunmarel::GenderEnum>(chosen) : Dunmarel::GenderEnum::None;
    // The answer may come after the screen is gone, so the callback holds a Ref and asks it again
    // instead of using this.
    engine::Ref<RegisterPanel> self(this);
    auth->CreateNewUser(account_form::InputText(EmailInputField), account_form::InputText(PasswordInputField),
                        account_form::InputText(NameInputField), account_form::InputText(PhoneNumberInputField), "", gender,
                        [self](const engine::Task<firebase::auth::User>& result) {
                            if (auto* panel = self.Get()) panel->OnCreateNewUserFinished(result);
                        });
}

// An empty failure text means the account was made, and then nothing is left to do here.
void RegisterPanel::OnCreateNewUserFinished(const engine::Task<firebase::auth::User>& result) {
    // A registration that failed stays on this screen and says why.
    // The accounts service refuses the address (taken, malformed) or the password (too weak).
    if (auto text = account_form::FailureText(result); !text.empty()) Error().Show(text, {EmailInputField, PasswordInputField});
}

void RegisterPanel::RegisterWithFacebook() {
    if (auto* auth = FirebaseAuthenticationManager::Instance()) auth->SignInViaFacebook(ErrorValueText.Get());
}

void RegisterPanel::RegisterWithTwitter() {
    if (auto* auth = FirebaseAuthenticationManager::Instance()) auth->SignInViaTwitter(ErrorValueText.Get());
}

void RegisterPanel::GoToLogin() { GoToPanel<LoginPanel>(); }

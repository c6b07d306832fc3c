#include "app/Panels/LoginPanel.h"

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Panels/AccountForm.h"
#include "app/Panels/ForgotPasswordPanel.h"
#include "app/Panels/RegisterPanel.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"

account_form::ErrorLine& LoginPanel::Error() {
    _error.Watch(ErrorValueText, {EmailInputField, PasswordInputField});
    return _error;
}

void LoginPanel::Initialize() {
    Error();
    if (auto* auth = FirebaseAuthenticationManager::Instance()) auth->OnSignedOut.AddListener(this, [this] { ResetForm(); });
    BasePanel::Initialize();
}

void LoginPanel::ResetForm() { account_form::Reset(_defaultColor, {EmailInputField, PasswordInputField}, Error()); }

void LoginPanel::SignInViaEmail() {
    account_form::CaptureDefaultColor(_defaultColor, EmailInputField);
    if (!account_form::Filled(EmailInputField, Error(), "Email tidak boleh kosong")) return;
    if (!account_form::Filled(PasswordInputField, Error(), "Password tidak boleh kosong")) return;
    account_form::Passed(_defaultColor, {EmailInputField, PasswordInputField}, Error());
    auto* auth = FirebaseAuthenticationManager::Instance();
    if (!auth) return;
    engine::Ref<LoginPanel> self(this);
    auth->SignInViaEmail(account_form::InputText(EmailInputField), account_form::InputText(PasswordInputField),
                         [self](const engine::Task<firebase::auth::User>& result) {
                             if (auto* panel = self.Get()) panel->OnSignInViaEmailFinished(result);
                         });
}

void LoginPanel::OnSignInViaEmailFinished(const engine::Task<firebase::auth::User>& result) {
    // A refused sign-in is about the address and the password alike.
    if (auto text = account_form::FailureText(result); !text.empty()) Error().Show(text, {EmailInputField, PasswordInputField});
}

void LoginPanel::SignInViaFacebook() {
    if (auto* auth = FirebaseAuthenticationManager::Instance()) auth->SignInViaFacebook(ErrorValueText.Get());
}

void LoginPanel::SignInViaTwitter() {
    if (auto* auth = FirebaseAuthenticationManager::Instance()) auth->SignInViaTwitter(ErrorValueText.Get());
}

void LoginPanel::CreateNewUser() { GoToPanel<RegisterPanel>(); }

void LoginPanel::ForgotPassword() { GoToPanel<ForgotPasswordPanel>(); }

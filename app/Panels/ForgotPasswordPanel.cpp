/*
 * Checks that an address was typed, passes it to FirebaseAuthenticationManager and shows the
 * outcome in a single line of text. Validation, reset and result all reach that line through
 * Error(), which connects it to its label and input first.
 */
#include "app/Panels/ForgotPasswordPanel.h"

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Panels/AccountForm.h"
#include "app/Panels/LoginPanel.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"

account_form::ErrorLine& ForgotPasswordPanel::Error() {
    _error.Watch(ErrorValueText, {EmailInputField});
    return _error;
}

void ForgotPasswordPanel::Initialize() {
    // Called only for its effect: the line watches the input from here on.
    Error();
    if (auto* auth = FirebaseAuthenticationManager::Instance()) auth->OnSignedOut.AddListener(this, [this] { ResetForm(); });
    BasePanel::Initialize();
}

void ForgotPasswordPanel::ResetForm() { account_form::Reset(_defaultColor, {EmailInputField}, Error()); }

void ForgotPasswordPanel::SendPasswordRequest() {
    // Taken before the check, because Passed and ResetForm both work with this colour.
    account_form::CaptureDefaultColor(_defaultColor, EmailInputField);
    if (!account_form::Filled(EmailInputField, Error(), "Email tidak boleh kosong")) return;
    account_form::Passed(_defaultColor, {EmailInputField}, Error());
    auto* auth = FirebaseAuthenticationManager::Instance();
    if (!auth) return;
    engine::Ref<ForgotPasswordPanel> self(this);
    auth->RequestForgotPassword(account_form::InputText(EmailInputField), [self](const engine::Task<>& result) {
        if (auto* panel = self.Get()) panel->OnRequestForgotPasswordFinished(result);
    });
}

void ForgotPasswordPanel::OnRequestForgotPasswordFinished(const engine::Task<>& result) {
    // An empty failure text means the request succeeded.
    if (auto text = account_form::FailureText(result); !text.empty()) Error().Show(text, {EmailInputField});
    else Error().ShowSuccess(kRequestSent, SuccessColor, {EmailInputField});
}

void ForgotPasswordPanel::GoToLogin() { GoToPanel<LoginPanel>(); }

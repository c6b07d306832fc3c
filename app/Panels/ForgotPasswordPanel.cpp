/*
 * Checks the e-mail field, asks the authentication service for the reset mail and reports the
 * outcome in the error label. The address is sent only once it passes the check, and the answer
 * comes back through OnRequestForgotPasswordFinished.
 */
#include "app/Panels/ForgotPasswordPanel.h"

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Panels/AccountForm.h"
#include "app/Panels/LoginPanel.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"

void ForgotPasswordPanel::SendPasswordRequest() {
    account_form::CaptureDefaultColor(_defaultColor, EmailInputField);
    if (!account_form::Filled(EmailInputField, ErrorValueText, "Email tidak boleh kosong")) return;
    account_form::Passed(_defaultColor, {EmailInputField}, ErrorValueText);
    auto* auth = FirebaseAuthenticationManager::Instance();
    if (!auth) return;
    // The answer may arrive after the panel is gone, so the callback holds a Ref and tests it.
    engine::Ref<ForgotPasswordPanel> self(this);
    auth->RequestForgotPassword(account_form::InputText(EmailInputField), [self](const engine::Task<>& result) {
        if (auto* panel = self.Get()) panel->OnRequestForgotPasswordFinished(result);
    });
}

void ForgotPasswordPanel::OnRequestForgotPasswordFinished(const engine::Task<>& result) {
    auto text = account_form::FailureText(result);
    // An empty failure text means success, and the same label then shows kRequestSent.
    account_form::SetError(ErrorValueText, text.empty() ? std::string(kRequestSent) : text);
}

void ForgotPasswordPanel::GoToLogin() { GoToPanel<LoginPanel>(); }

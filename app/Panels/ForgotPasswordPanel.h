#pragma once
// The password-reset screen: asks the authentication service to send a
// password-reset e-mail to the address typed and says how that went.

#include "app/Panels/AccountForm.h"
#include "app/Panels/BasePanel.h"
#include "engine/core/Ref.h"
#include "engine/tasks/Task.h"
#include "engine/widgets/Color.h"

namespace engine {
class InputField;
class Text;
} // namespace engine

class ForgotPasswordPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(ForgotPasswordPanel)

    ForgotPasswordPanel() { DevelopmentMode = DevelopmentModeEnum::Done; }

    engine::Ref<engine::InputField> EmailInputField;
    engine::Ref<engine::Text> ErrorValueText;
    // The colour of the line that says the request was sent (errors keep the label's own).
    engine::Color SuccessColor{0.18f, 0.49f, 0.2f, 1};

    void Initialize() override;
    // Empties the input and the line (done at every sign-out).
    void ResetForm();

    // --- button actions ---
    void SendPasswordRequest();
    void GoToLogin();

    static constexpr const char* kRequestSent = "Request sent check your email";

private:
    void OnRequestForgotPasswordFinished(const engine::Task<>& result);

    engine::Color _defaultColor = engine::Color::Clear();
    // The error line, watching the inputs from its first use on.
    account_form::ErrorLine& Error();
    account_form::ErrorLine _error;
};

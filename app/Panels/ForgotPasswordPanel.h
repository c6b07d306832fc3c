#pragma once
// The password-reset screen: asks the authentication service to send a
// password-reset e-mail to the address typed and says how that went.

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

    // --- button actions ---
    void SendPasswordRequest();
    void GoToLogin();

    static constexpr const char* kRequestSent = "Request sent check your email";

private:
    void OnRequestForgotPasswordFinished(const engine::Task<>& result);

    engine::Color _defaultColor = engine::Color::Clear();
};

// The password-reset screen: the e-mail address, the error or confirmation
// line, the send button and the way back to the sign-in screen.

#include "app/Layout/AccountFormLayout.h"
#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Panels/ForgotPasswordPanel.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"

engine::Object* BuildForgotPasswordPanel(engine::Object& parent) {
    auto* root = kit::Stretch(parent, "ForgotPasswordPanel");
    kit::Fill(*root, "Background");
    auto* panel = root->AddComponent<ForgotPasswordPanel>();
    // The click handlers capture this Ref by value and ask it for the panel on each click. When
    // Get() returns null the click does nothing, so neither handler depends on the raw pointer.
    engine::Ref<ForgotPasswordPanel> self(panel);

    account_layout::Form form(*root, 120);
    form.Title("Reset your password", 26);
    form.Greeting("We send a link to reset it to your e-mail");
    auto* email = form.Input("EmailInputField", "Email", engine::ContentType::EmailAddress);
    auto* error = form.ErrorLine("ErrorValueText");
    form.MainButton("SendPasswordRequestButton", "Send")->OnClick.AddListener([self] {
        if (auto* p = self.Get()) p->SendPasswordRequest();
    });
    form.LinkButton("GoToLoginButton", "Back to sign in")->OnClick.AddListener([self] {
        if (auto* p = self.Get()) p->GoToLogin();
    });
    // The component is added before the form's widgets exist, so its fields are filled only here.
    // Code that runs earlier in this function must not count on them.
    panel->EmailInputField = email;
    panel->ErrorValueText = error;
    // The colour is looked up while the screen is being built, from the theme that is current at
    // that moment.
    panel->SuccessColor = Theme::Current().Color("Success");
    return root;
}

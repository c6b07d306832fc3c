// The sign-in screen: the shop's name, e-mail and password, the error line,
// the sign-in button, the ways to the other two screens and the social
// sign-in buttons.

#include "app/Layout/AccountFormLayout.h"
#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Panels/LoginPanel.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"

namespace {

// Connects a button to a LoginPanel method given as a member pointer. The listener keeps its own
// copies of the Ref and the method, so it outlives this call, and a click does nothing once Get()
// returns null. The button is used without a check and must not be null.
template <class Action>
void Bind(engine::Button* button, engine::Ref<LoginPanel> panel, Action action) {
    button->OnClick.AddListener([panel, action] {
        if (auto* p = panel.Get()) (p->*action)();
    });
}

} // namespace

engine::Object* BuildLoginPanel(engine::Object& parent) {
    auto* root = kit::Stretch(parent, "LoginPanel");
    kit::Fill(*root, "Background");
    auto* panel = root->AddComponent<LoginPanel>();
    // Each Bind call below receives a copy of this Ref, so the listeners don't hold the raw panel
    // pointer.
    engine::Ref<LoginPanel> self(panel);

    account_layout::Form form(*root, 120);
    form.Title("Dunmarel", 34);
    form.Greeting("Sign in to your account");
    auto* email = form.Input("EmailInputField", "Email", engine::ContentType::EmailAddress);
    auto* password = form.Input("PasswordInputField", "Password", engine::ContentType::Password);
    auto* error = form.ErrorLine("ErrorValueText");
    Bind(form.MainButton("SignInViaEmailButton", "Sign in"), self, &LoginPanel::SignInViaEmail);
    Bind(form.LinkButton("ForgotPasswordButton", "Forgot your password?"), self, &LoginPanel::ForgotPassword);
    Bind(form.LinkButton("CreateNewUserButton", "New here? Create an account"), self, &LoginPanel::CreateNewUser);
    // Sets the social sign-in buttons apart from the e-mail sign-in and its links.
    form.Space(16);
    Bind(form.SecondButton("SignInViaFacebookButton", "Sign in with Facebook"), self, &LoginPanel::SignInViaFacebook);
    Bind(form.SecondButton("SignInViaTwitterButton", "Sign in with Twitter"), self, &LoginPanel::SignInViaTwitter);

    // The panel's fields are filled last. The listeners bound above run only on a click, so they
    // can be attached before this point.
    panel->EmailInputField = email;
    panel->PasswordInputField = password;
    panel->ErrorValueText = error;
    return root;
}

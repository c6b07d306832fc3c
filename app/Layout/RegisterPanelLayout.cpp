// The registration screen: name, phone number, e-mail, password and gender,
// the error line, the register button, the social buttons and the way back
// to the sign-in screen.

#include "app/Layout/AccountFormLayout.h"
#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Panels/RegisterPanel.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/Text.h"

namespace {

template <class Action>
void Bind(engine::Button* button, engine::Ref<RegisterPanel> panel, Action action) {
    button->OnClick.AddListener([panel, action] {
        if (auto* p = panel.Get()) (p->*action)();
    });
}

} // namespace

engine::Object* BuildRegisterPanel(engine::Object& parent) {
    auto* root = kit::Stretch(parent, "RegisterPanel");
    kit::Fill(*root, "Background");
    auto* panel = root->AddComponent<RegisterPanel>();
    engine::Ref<RegisterPanel> self(panel);

    account_layout::Form form(*root, 64);
    form.Title("Create an account", 26);
    form.Space(12);
    panel->NameInputField = form.Input("NameInputField", "Name", engine::ContentType::Name);
    panel->PhoneNumberInputField = form.Input("PhoneNumberInputField", "Phone number", engine::ContentType::Standard);
    panel->EmailInputField = form.Input("EmailInputField", "Email", engine::ContentType::EmailAddress);
    panel->PasswordInputField = form.Input("PasswordInputField", "Password", engine::ContentType::Password);
    // The option's index is the gender's value: 0 male, 1 female, 2 none given.
    panel->GenderDropdown = form.Dropdown("GenderDropdown", {"Male", "Female", "Rather not say"});
    panel->ErrorValueText = form.ErrorLine("ErrorValueText");
    Bind(form.MainButton("RegisterButton", "Register"), self, &RegisterPanel::Register);
    Bind(form.LinkButton("GoToLoginButton", "Already have an account? Sign in"), self, &RegisterPanel::GoToLogin);
    form.Space(8);
    Bind(form.SecondButton("RegisterWithFacebookButton", "Register with Facebook"), self, &RegisterPanel::RegisterWithFacebook);
    Bind(form.SecondButton("RegisterWithTwitterButton", "Register with Twitter"), self, &RegisterPanel::RegisterWithTwitter);
    return root;
}

// The sign-in, registration and password-reset screens: the order of their
// checks, the messages and placeholder colours, and what the error label
// shows for the backend's answers (through the real accounts client and the
// local backend).

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "AppTestRun.h"
#include "accounts_fixture.h"
#include "app/Layout/Layouts.h"
#include "app/Layout/Theme.h"
#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/LoadingManager.h"
#include "app/Panels/ForgotPasswordPanel.h"
#include "app/Panels/LoginPanel.h"
#include "app/Panels/RegisterPanel.h"
#include "engine/core/Scene.h"
#include "engine/widgets/Dropdown.h"
#include "platform/host/Browser.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"

using testing_app::AccountsRun;
using testing_app::AppTestRun;

namespace {

// Fills in the three account screens, calls their submit methods and reads back the error label
// and the placeholder colours. The first tests build a bare panel in an AppTestRun, because a
// failed input check ends the attempt before a request is made. The others go through AccountsRun
// and wait for the backend's answer, using a label that is no longer empty as the sign that it has
// come; the label therefore has to be empty when such a wait begins. kRed is the colour a
// placeholder takes when its input fails a check.
const engine::Color kRed{1, 0, 0, 1};

// Null when the screen has no such object or the object has no input field. The callers here use
// the result at once, so a misspelt name ends in a null access and not in a failed expectation.
engine::InputField* InputNamed(engine::Object& screen, const std::string& name) {
    auto* object = screen.Find(name);
    return object ? object->GetComponent<engine::InputField>() : nullptr;
}

engine::Color PlaceholderColor(engine::InputField* input) { return input->Placeholder()->GetColor(); }

// One attempt with a given set of filled inputs, and the single message and red input it must lead
// to.
struct CheckCase {
    const char* Screen;
    std::vector<std::string> Filled; // the inputs that hold text; the others stay empty
    const char* Message;
    const char* RedInput;
};

// The check that fails first names the one input that turns red.
TEST(AccountScreens, ChecksRunInOrderAndStopAtTheFirstEmptyInput) {
    // The registration rows pin the order name, phone, email, password. With everything but the
    // name filled the name is reported; with only the name filled it is the phone, although email
    // and password are empty too.
    const CheckCase cases[] = {
        {"LoginPanel", {}, "Email tidak boleh kosong", "EmailInputField"},
        {"LoginPanel", {"EmailInputField"}, "Password tidak boleh kosong", "PasswordInputField"},
        {"LoginPanel", {"PasswordInputField"}, "Email tidak boleh kosong", "EmailInputField"},
        {"RegisterPanel", {}, "Nama tidak boleh kosong", "NameInputField"},
        {"RegisterPanel", {"EmailInputField", "PasswordInputField", "PhoneNumberInputField"}, "Nama tidak boleh kosong", "NameInputField"},
        {"RegisterPanel", {"NameInputField"}, "Nomor telepon tidak boleh kosong", "PhoneNumberInputField"},
        {"RegisterPanel", {"NameInputField", "PhoneNumberInputField", "PasswordInputField"}, "Email tidak boleh kosong", "EmailInputField"},
        {"RegisterPanel", {"NameInputField", "PhoneNumberInputField", "EmailInputField"}, "Password tidak boleh kosong", "PasswordInputField"},
        {"ForgotPasswordPanel", {}, "Email tidak boleh kosong", "EmailInputField"},
    };
    // The inputs of the sign-in, registration and reset screens, in that order; the index chosen
    // below relies on it.
    const std::vector<std::string> inputsOf[] = {
        {"EmailInputField", "PasswordInputField"},
        {"NameInputField", "PhoneNumberInputField", "EmailInputField", "PasswordInputField"},
        {"EmailInputField"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Screen) + ", " + c.Message);
        AppTestRun run;
        const std::string screen = c.Screen;
        engine::Object* root = screen == "LoginPanel"      ? BuildLoginPanel(run.Scene().Root())
                               : screen == "RegisterPanel" ? BuildRegisterPanel(run.Scene().Root())
                                                           : BuildForgotPasswordPanel(run.Scene().Root());
        const auto& inputs = inputsOf[screen == "LoginPanel" ? 0 : screen == "RegisterPanel" ? 1 : 2];
        // Taken before the attempt, while nothing is red. The email input is the one all three
        // screens have, and its colour serves as the normal one for the others too.
        const engine::Color normal = PlaceholderColor(InputNamed(*root, "EmailInputField"));
        // One character is enough, since these checks ask whether an input is empty and not
        // whether its text is valid.
        for (const auto& name : c.Filled) InputNamed(*root, name)->TypeText("x");

        // The root carries one of the three panel components, so of these lines just the one for
        // the current screen does something.
        if (auto* login = root->GetComponent<LoginPanel>()) login->SignInViaEmail();
        if (auto* registration = root->GetComponent<RegisterPanel>()) registration->Register();
        if (auto* forgot = root->GetComponent<ForgotPasswordPanel>()) forgot->SendPasswordRequest();

        EXPECT_EQ(root->Find("ErrorValueText")->GetComponent<engine::Text>()->GetText(), c.Message);
        // Goes through all inputs of the screen, so a second red placeholder fails the test as
        // well as a missing one.
        for (const auto& name : inputs)
            EXPECT_EQ(PlaceholderColor(InputNamed(*root, name)), name == c.RedInput ? kRed : normal) << name;
    }
}

TEST(AccountScreens, AnErrorLineGoesAsSoonAsTheInputItIsAboutIsEdited) {
    // In the phone row the name is both the other input and the one that must be filled for the
    // phone check to be reached: it gets x, the attempt stops at the phone, y in the name leaves
    // the line, and a in the phone removes it. The reset screen has a single input, hence the
    // null.
    const struct {
        const char* Screen;
        const char* Message;
        const char* OtherInput; // edited first: the line stays
        const char* ItsInput;   // edited then: the line goes
    } cases[] = {
        {"LoginPanel", "Email tidak boleh kosong", "PasswordInputField", "EmailInputField"},
        {"RegisterPanel", "Nama tidak boleh kosong", "EmailInputField", "NameInputField"},
        {"RegisterPanel", "Nomor telepon tidak boleh kosong", "NameInputField", "PhoneNumberInputField"},
        {"ForgotPasswordPanel", "Email tidak boleh kosong", nullptr, "EmailInputField"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Screen) + ", " + c.Message);
        AppTestRun run;
        const std::string screen = c.Screen;
        engine::Object* root = screen == "LoginPanel"      ? BuildLoginPanel(run.Scene().Root())
                               : screen == "RegisterPanel" ? BuildRegisterPanel(run.Scene().Root())
                                                           : BuildForgotPasswordPanel(run.Scene().Root());
        auto submit = [&] {
            if (auto* login = root->GetComponent<LoginPanel>()) login->SignInViaEmail();
            if (auto* registration = root->GetComponent<RegisterPanel>()) registration->Register();
            if (auto* forgot = root->GetComponent<ForgotPasswordPanel>()) forgot->SendPasswordRequest();
        };
        auto* label = root->Find("ErrorValueText")->GetComponent<engine::Text>();
        // Comes before the attempt, so that the check which fails is the one the row is about.
        if (c.OtherInput) InputNamed(*root, c.OtherInput)->TypeText("x");
        submit();
        ASSERT_EQ(label->GetText(), c.Message);
        if (c.OtherInput) {
            // The text really changes here, so a handler that cleared the line on an edit of an
            // unrelated input would be caught.
            InputNamed(*root, c.OtherInput)->TypeText("y");
            EXPECT_EQ(label->GetText(), c.Message) << "the line is not about that input";
        }
        InputNamed(*root, c.ItsInput)->TypeText("a");
        EXPECT_EQ(label->GetText(), "");
    }
}

TEST(AccountScreens, TheGenderOptionsAreMaleFemaleAndNoneInThatOrder) {
    AppTestRun run;
    auto* root = BuildRegisterPanel(run.Scene().Root());
    // The panel's own reference is used instead of a search by name, so this also shows that the
    // layout has connected the dropdown.
    auto* gender = root->GetComponent<RegisterPanel>()->GenderDropdown.Get();
    ASSERT_NE(gender, nullptr);
    ASSERT_EQ(gender->Options().size(), 3u);
    EXPECT_EQ(gender->Options()[0].Text, "Male");
    // The positions matter: a registration with Female stores 1, the index of this option.
    EXPECT_EQ(gender->Options()[1].Text, "Female");
    // Male is preselected; after a sign-out the dropdown has to return to this value.
    EXPECT_EQ(gender->Value(), 0);
}

// The whole app run with one known account and the service already started, so an attempt on a
// screen gets a real answer.
class AccountScreensAgainstTheBackend : public ::testing::Test {
protected:
    AccountsRun run;

    void SetUp() override {
        run.MakeAccount("known@example.com", "right-pass-1");
        run.Auth().Initialize();
        ASSERT_TRUE(run.PumpUntil([&] { return run.Auth().IsInitialized(); }));
    }

    // Makes one attempt and returns the words it ends with. An error left from an earlier call is
    // cleared by the new attempt, otherwise the wait would return at once with the old text.
    std::string SignInAndWait(const std::string& email, const std::string& password) {
        auto& login = run.Login();
        login.EmailInputField->TypeText(email);
        login.PasswordInputField->TypeText(password);
        login.SignInViaEmail();
        // Checked before a frame is pumped: the overlay has to be up as soon as the call returns.
        EXPECT_TRUE(run.BusyShown());
        // An EXPECT and not an ASSERT, because gtest's fatal assertions can be used only in
        // functions that return void.
        EXPECT_TRUE(run.PumpUntil([&] { return !login.ErrorValueText->GetText().empty(); })) << email;
        return login.ErrorValueText->GetText();
    }
};

TEST_F(AccountScreensAgainstTheBackend, TheErrorLabelShowsTheBackendsAnswerInWords) {
    EXPECT_EQ(SignInAndWait("known@example.com", "wrong-pass-1"), "Wrong Password");
    // The overlay has to be gone by the time the message is visible, or the person could not
    // correct the input.
    EXPECT_FALSE(run.BusyShown());
    EXPECT_EQ(SignInAndWait("nobody@example.com", "any-pass-1"), "User Not Found");
    EXPECT_FALSE(run.Auth().User);

    auto& registration = run.Register();
    // In the first row the address is taken, in the second it is new and the password is at fault,
    // so each row has one reason to be refused.
    const std::pair<const char*, const char*> registrations[] = {
        {"known@example.com", "Email Already In Use"},
        {"fresh@example.com", "Weak Password"},
    };
    for (const auto& [email, words] : registrations) {
        // Empties the label so that the wait below cannot be satisfied by the previous row's
        // answer.
        registration.ErrorValueText->SetText("");
        registration.NameInputField->TypeText("Ana");
        registration.PhoneNumberInputField->TypeText("0812");
        registration.EmailInputField->TypeText(email);
        // The weak password has three characters; the taken address gets one of 13, so that its
        // refusal cannot be about the password.
        registration.PasswordInputField->TypeText(std::string(words) == "Weak Password" ? "abc" : "long-enough-1");
        registration.Register();
        ASSERT_TRUE(run.PumpUntil([&] { return !registration.ErrorValueText->GetText().empty(); })) << email;
        EXPECT_EQ(registration.ErrorValueText->GetText(), words);
        EXPECT_FALSE(run.BusyShown());
    }
    // Nothing was saved for the failed registrations.
    EXPECT_FALSE(run.Auth().UserData.ReadyToLogin());
    EXPECT_FALSE(run.Auth().User);
}

TEST_F(AccountScreensAgainstTheBackend, APassingAttemptRestoresEveryPlaceholderToTheEmailInputsColour) {
    auto& login = run.Login();
    const engine::Color emailColour{0.2f, 0.3f, 0.4f, 1};
    // The two placeholders start with different colours, which is what lets the end of the test
    // tell whose colour was restored.
    login.EmailInputField->Placeholder()->SetColor(emailColour);
    login.PasswordInputField->Placeholder()->SetColor({0.9f, 0.9f, 0.9f, 1});

    login.SignInViaEmail(); // both empty: the colour is taken here, once
    EXPECT_EQ(PlaceholderColor(login.EmailInputField.Get()), kRed);
    // Green is put over the red by hand. Had the panel taken its normal colour again on the next
    // attempt, green would come back at the end.
    login.EmailInputField->Placeholder()->SetColor({0, 1, 0, 1}); // not taken again
    login.EmailInputField->TypeText("known@example.com");
    login.SignInViaEmail();
    // The second attempt gets past the email check and stops at the password, so the red moves on.
    EXPECT_EQ(PlaceholderColor(login.PasswordInputField.Get()), kRed);
    EXPECT_EQ(login.ErrorValueText->GetText(), "Password tidak boleh kosong");

    login.PasswordInputField->TypeText("wrong-pass-1");
    login.SignInViaEmail();
    // Both checks have passed and the answer is still outstanding, so the label is empty at this
    // moment.
    EXPECT_EQ(login.ErrorValueText->GetText(), "");
    // Both inputs end with 0.2, 0.3, 0.4, the email's colour at the first attempt: neither the
    // green painted later nor the password's own light grey.
    EXPECT_EQ(PlaceholderColor(login.EmailInputField.Get()), emailColour);
    EXPECT_EQ(PlaceholderColor(login.PasswordInputField.Get()), emailColour);
    ASSERT_TRUE(run.PumpUntil([&] { return !login.ErrorValueText->GetText().empty(); }));
    EXPECT_EQ(login.ErrorValueText->GetText(), "Wrong Password");
}

TEST_F(AccountScreensAgainstTheBackend, PasswordResetConfirmsOrSaysWhyAndAlwaysEndsTheOverlay) {
    auto& forgot = run.Forgot();
    const engine::Color success = Theme::Current().Color("Success"), error = Theme::Current().Color("Error");
    // With equal colours the comparisons below could not tell a confirmation from an error.
    ASSERT_NE(success, error);
    // The failure stands between two successes, so the third row shows that the error colour does
    // not stick to a later confirmation.
    const struct {
        const char* email;
        const char* words;
        engine::Color color;
    } requests[] = {
        {"known@example.com", ForgotPasswordPanel::kRequestSent, success},
        {"nobody@example.com", "User Not Found", error},
        {"known@example.com", ForgotPasswordPanel::kRequestSent, success},
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(request.email);
        // Neighbouring rows have different addresses, so this is a real edit each time, and the
        // edit is what clears the line.
        forgot.EmailInputField->SetText(request.email);
        EXPECT_EQ(forgot.ErrorValueText->GetText(), "") << "editing the address clears the last line";
        forgot.SendPasswordRequest();
        // The overlay belongs to the screen; it has to appear at once and end after a refusal just
        // as after a confirmation.
        EXPECT_TRUE(run.BusyShown());
        ASSERT_TRUE(run.PumpUntil([&] { return !forgot.ErrorValueText->GetText().empty(); }));
        EXPECT_EQ(forgot.ErrorValueText->GetText(), request.words);
        EXPECT_EQ(forgot.ErrorValueText->GetColor(), request.color);
        EXPECT_FALSE(run.BusyShown());
    }
    // An empty address after a confirmation is an error again, in the error colour.
    forgot.EmailInputField->SetText("");
    forgot.SendPasswordRequest();
    EXPECT_EQ(forgot.ErrorValueText->GetText(), "Email tidak boleh kosong");
    EXPECT_EQ(forgot.ErrorValueText->GetColor(), error);
}

TEST_F(AccountScreensAgainstTheBackend, ABackendErrorGoesWhenTheAddressOrThePasswordIsEdited) {
    auto& login = run.Login();
    // A wrong password can be the fault of either input, so an edit of either one must remove the
    // line.
    for (auto* edited : {login.PasswordInputField.Get(), login.EmailInputField.Get()}) {
        SCOPED_TRACE(edited->GetObject()->Name());
        // Sets both texts afresh, because the round before has added a character to one of them.
        // The label was emptied by that same edit, so the wait below is for the new answer.
        login.EmailInputField->SetText("known@example.com");
        login.PasswordInputField->SetText("wrong-pass-1");
        login.SignInViaEmail();
        ASSERT_TRUE(run.PumpUntil([&] { return !login.ErrorValueText->GetText().empty(); }));
        ASSERT_EQ(login.ErrorValueText->GetText(), "Wrong Password");
        edited->TypeText("x");
        EXPECT_EQ(login.ErrorValueText->GetText(), "");
    }
}

TEST_F(AccountScreensAgainstTheBackend, SignOutLeavesTheNextCustomerEmptyForms) {
    // The last customer left traces on all three screens: texts, a choice,
    // red placeholders and error lines.
    auto& registration = run.Register();
    registration.NameInputField->TypeText("Ana Previous");
    registration.PhoneNumberInputField->TypeText("0812345");
    registration.EmailInputField->TypeText("ana.previous@example.com");
    // Chooses Female, since the preselected 0 would not show whether the sign-out resets the
    // dropdown.
    registration.GenderDropdown->SetValue(1);
    registration.Register(); // no password
    ASSERT_EQ(registration.ErrorValueText->GetText(), "Password tidak boleh kosong");
    auto& forgot = run.Forgot();
    // The attempt with an empty address leaves a red placeholder and an error line on this screen
    // too.
    forgot.SendPasswordRequest();
    ASSERT_EQ(forgot.ErrorValueText->GetText(), "Email tidak boleh kosong");
    auto& login = run.Login();
    login.EmailInputField->TypeText("known@example.com");
    login.PasswordInputField->TypeText("right-pass-1");
    login.SignInViaEmail();
    // Waits for the loading pass as well, so that the sign-out starts from a settled home screen.
    ASSERT_TRUE(run.PumpUntil([&] { return run.Visible("HomePanel") && !LoadingManager::IsLoading(); }));
    // Written straight into the label after the successful sign-in, so no edit or new attempt
    // clears it; the sign-out has to.
    login.ErrorValueText->SetText("Something the social sign-in wrote");

    run.Auth().Logout();
    ASSERT_TRUE(run.PumpUntil([&] { return run.Visible("LoginPanel"); }));
    // Covers the inputs of all three screens, not just those of the sign-in screen that is now
    // shown.
    for (auto* input : {login.EmailInputField.Get(), login.PasswordInputField.Get(), registration.NameInputField.Get(),
                        registration.PhoneNumberInputField.Get(), registration.EmailInputField.Get(),
                        registration.PasswordInputField.Get(), forgot.EmailInputField.Get()}) {
        EXPECT_EQ(input->GetText(), "") << input->GetObject()->Name();
        EXPECT_NE(PlaceholderColor(input), kRed) << input->GetObject()->Name();
    }
    // Back from 1 to the preselected first option.
    EXPECT_EQ(registration.GenderDropdown->Value(), 0);
    for (auto* label : {login.ErrorValueText.Get(), registration.ErrorValueText.Get(), forgot.ErrorValueText.Get()})
        EXPECT_EQ(label->GetText(), "") << label->GetObject()->Parent()->Name();
}

TEST_F(AccountScreensAgainstTheBackend, ASocialSignInWithoutProviderSettingsOpensNothingAndStopsNoClock) {
    // This run's settings name no provider.
    run.Login().SignInViaFacebook();
    // Read without pumping a frame: the refusal is written before the call returns.
    EXPECT_EQ(run.Login().ErrorValueText->GetText(), "This sign-in is not configured");
    run.Register().ErrorValueText->SetText("");
    run.Register().RegisterWithTwitter();
    // On the registration screen the same refusal goes to the log and the label stays empty, so
    // the log is what the test waits for.
    ASSERT_TRUE(run.PumpUntil([&] { return run.Log().Contains("[FirebaseAuthenticationManager] Error: This sign-in is not configured"); }));
    EXPECT_EQ(run.Register().ErrorValueText->GetText(), "");
    EXPECT_EQ(platform::Browser::LastOpened(), "");
    // A time scale of 1 means the engine's clock still runs at normal speed after both refused
    // attempts.
    EXPECT_EQ(engine::Time::TimeScale(), 1.0);
}

TEST(AccountScreensWithoutNetwork, SignInSaysTheNetworkFailedAndTheScreenGoesOn) {
    testing_app::BackendRunOptions options;
    options.adjustConfig = [](firebase::FirebaseConfig& config) {
        config.AuthUrl = "http://127.0.0.1:1";
        // Both addresses are replaced, so neither the sign-in nor a token request can reach the
        // local backend.
        config.SecureTokenUrl = "http://127.0.0.1:1/token";
        config.RequestTimeoutSeconds = 2;
    };
    AccountsRun run(options);
    run.Auth().Initialize();
    auto& login = run.Login();
    login.EmailInputField->TypeText("ana@example.com");
    login.PasswordInputField->TypeText("any-pass-1");
    login.SignInViaEmail();
    // The two-second request limit is well within the ten seconds PumpUntil waits by default, so
    // even a connection that hangs ends in a message here.
    ASSERT_TRUE(run.PumpUntil([&] { return !login.ErrorValueText->GetText().empty(); }));
    EXPECT_EQ(login.ErrorValueText->GetText(), "Network Request Failed");
    EXPECT_FALSE(run.BusyShown());
    EXPECT_TRUE(run.Visible("LoginPanel"));
    // The screen still works: a second attempt fails the same way.
    login.ErrorValueText->SetText("");
    // The inputs still hold their texts, so this attempt passes the checks again. The label was
    // emptied just before, which makes the next wait one for a new answer.
    login.SignInViaEmail();
    ASSERT_TRUE(run.PumpUntil([&] { return !login.ErrorValueText->GetText().empty(); }));
    EXPECT_EQ(login.ErrorValueText->GetText(), "Network Request Failed");
}

} // namespace

/*
 * Brings up a running app for account tests in a fixed order: the key source for local files, the
 * panel templates, the GuiManager, the database manager and one finished loading pass. The
 * accessors then fetch the panels and the authentication service from that app, while
 * MakeAccount() goes past the service and uses the accounts client directly. Waits go through
 * PumpUntil(), whose false result becomes an exception or is handed to the test.
 */
#include "accounts_fixture.h"

#include <stdexcept>

#include "app/Layout/Layouts.h"
#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Managers/LoadingManager.h"
#include "app/Panels/BottomPanel.h"
#include "app/Panels/BusyPanel.h"
#include "app/Panels/FaderPanel.h"
#include "app/Panels/ForgotPasswordPanel.h"
#include "app/Panels/HomePanel.h"
#include "app/Panels/LoadingPanel.h"
#include "app/Panels/LoginPanel.h"
#include "app/Panels/RegisterPanel.h"
#include "app/Panels/TopPanel.h"
#include "app/Utilities/Utility.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"
#include "firebase/auth/AuthClient.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace testing_app {

AccountsRun::AccountsRun(BackendRunOptions options) : _backend(std::move(options)) {
    // The key source is static, so it belongs to the whole process and not to this run. The
    // destructor takes it away again, and a test may replace it in between.
    Utility::SetEncryptionKeySource([] {
        const std::string key = "accounts-test-key";
        return Utility::Bytes(key.begin(), key.end());
    });
    auto& app = _backend.App();
    app.AddPanel<TopPanel>();
    app.AddPanel<BottomPanel>();
    app.AddPanel<HomePanel>();
    auto& templates = app.Gui().PanelTemplates;
    templates.push_back({"LoginPanel", BuildLoginPanel});
    templates.push_back({"RegisterPanel", BuildRegisterPanel});
    templates.push_back({"ForgotPasswordPanel", BuildForgotPasswordPanel});
    templates.push_back({"LoadingPanel", [](engine::Object& parent) {
                             auto* root = parent.CreateChild("LoadingPanel");
                             auto* panel = root->AddComponent<LoadingPanel>();
                             panel->LoadingBarSlider = root->CreateChild("LoadingBarSlider")->AddComponent<engine::Slider>();
                             return root;
                         }});
    app.AddPanel<BusyPanel>();
    app.AddPanel<FaderPanel>();
    app.InitializeGui();
    _backend.InitializeDatabaseManager();
    // ASSERT_* cannot be used in a constructor because it returns from the function, so a stuck
    // pass is reported by throwing.
    if (!RunLoadingPass()) throw std::runtime_error("the first loading pass did not end");
}

AccountsRun::~AccountsRun() { Utility::SetEncryptionKeySource(nullptr); }

FirebaseAuthenticationManager& AccountsRun::Auth() { return *FirebaseAuthenticationManager::Instance(); }
LoginPanel& AccountsRun::Login() { return *_backend.App().Gui().GetPanel<LoginPanel>(); }
RegisterPanel& AccountsRun::Register() { return *_backend.App().Gui().GetPanel<RegisterPanel>(); }
ForgotPasswordPanel& AccountsRun::Forgot() { return *_backend.App().Gui().GetPanel<ForgotPasswordPanel>(); }

bool AccountsRun::Visible(const char* panelName) {
    auto* object = _backend.App().Scene().Find(std::string("Panel Parent/") + panelName);
    // A panel that does not exist counts as hidden, just like an inactive one.
    return object && object->ActiveSelf();
}

bool AccountsRun::BusyShown() { return Visible("BusyPanel"); }

std::string AccountsRun::MakeAccount(const std::string& email, const std::string& password) {
    auto& client = FirebaseServices::Auth();
    auto task = client.SignUp(email, password);
    // The pump comes first, so success is only asked of a completed task. A timeout and a refused
    // sign-up both end in the exception.
    if (!PumpUntil([&] { return task.IsCompleted(); }) || !task.IsCompletedSuccessfully())
        throw std::runtime_error("sign-up of " + email + " failed");
    std::string uid = task.Result().Uid;
    client.SignOut();
    // Let the notifications of the sign-up and the sign-out go by.
    _backend.App().Frames(3);
    return uid;
}

bool AccountsRun::RunLoadingPass() {
    // No callback is passed; the end of the pass is found by polling IsLoading().
    LoadingManager::StartLoading(nullptr);
    return PumpUntil([] { return !LoadingManager::IsLoading(); });
}

void AccountsRun::Type(engine::InputField* input, const std::string& text) { input->TypeText(text); }

// A missing label gives a readable text, so a comparison fails with a clear message instead of
// crashing on null.
std::string AccountsRun::TextOf(engine::Text* text) { return text ? text->GetText() : std::string("<no label>"); }

} // namespace testing_app

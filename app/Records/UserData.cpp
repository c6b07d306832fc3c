#include "app/Records/UserData.h"

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/GuiManager.h"
#include "app/Utilities/Const.h"
#include "app/Utilities/Utility.h"
#include "engine/json/Record.h"
#include "platform/files/Files.h"
#include "platform/files/Paths.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;
using Dunmarel::Assets::Scripts::Utilities::LocalFileError;
using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {
constexpr const char* kFileName = "UserData";
constexpr const char* kFolderName = "QuorvithId";
} // namespace

std::string UserData::Folder() { return platform::Paths::Join(Const::RootPath(), kFolderName); }

UserData UserData::Load() {
    const std::string text = Utility::DeserializeString(kFileName, Folder());
    UserData saved;
    if (engine::json::IsBlank(text)) return saved;
    const auto value = engine::json::ParseText(text);
    if (!value.is_object()) throw engine::json::JsonError("the saved sign-in is not a record");
    engine::json::FromJson(value, saved);
    return saved;
}

void UserData::RemoveUser() { Utility::Remove(kFileName, Folder()); }

void UserData::SetEmail(std::string email) {
    _email = std::move(email);
    Save();
}

void UserData::SetPassword(const std::string& password) {
    _password.assign(password.begin(), password.end());
    Save();
}

void UserData::Save() const {
    const std::string folder = Folder();
    if (!platform::Files::Exists(folder)) {
        auto made = platform::Files::CreateDirectories(folder, 0700);
        if (!made.Ok()) throw LocalFileError(made.Message);
    }
    Utility::SerializeString(kFileName, folder, engine::json::ToJsonText(*this));
}

void UserData::Login(OnLoginFinished onLoginFinished) const {
    const std::string password = Password();
    auto* auth = FirebaseAuthenticationManager::Instance();
    if (_email.empty() || password.empty() || !auth) {
        if (onLoginFinished) onLoginFinished(nullptr);
        return;
    }
    if (auto* gui = GuiManager::Instance()) gui->DebugLog("Sign in via email " + _email);
    auth->SignInViaEmail(_email, password, [onLoginFinished = std::move(onLoginFinished)](const engine::Task<firebase::auth::User>& task) {
        if (onLoginFinished) onLoginFinished(&task);
    });
}

/*
 * Keeps one sign-in record in a local file and signs in with it. Each setter changes the record in
 * memory and rewrites the whole file through Save, so the address can be stored before there is a
 * password, and Login checks for both. Load, Save and RemoveUser must agree on folder and logical
 * name, or a saved file is not found again.
 */
#include "app/Records/UserData.h"

#include "app/Bases/IScreenLog.h"
#include "app/Records/IAccountSession.h"
#include "app/Utilities/Const.h"
#include "app/Utilities/Utility.h"
#include "engine/json/Record.h"
#include "platform/files/Files.h"
#include "platform/files/Paths.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {
constexpr const char* kFileName = "UserData";
constexpr const char* kFolderName = "QuorvithId";
} // namespace

std::string UserData::Folder() { return platform::Paths::Join(Const::RootPath(), kFolderName); }

engine::Status UserData::Load(UserData* saved) {
    std::string text;
    if (auto read = Utility::DeserializeString(kFileName, Folder(), &text); !read.Ok()) return read;
    // Parsing fills a local record, so a failure halfway leaves *saved untouched; blank text skips
    // the parsing and yields an empty record.
    UserData loaded;
    if (!engine::json::IsBlank(text)) {
        try {
            const auto value = engine::json::ParseText(text);
            if (!value.is_object()) throw engine::json::JsonError("not a record");
            engine::json::FromJson(value, loaded);
        } catch (const std::exception&) {
            // The parser's message may quote the decrypted text: it is not passed on.
            return engine::Status::Error(engine::StatusCode::InvalidData,
                                         "The saved sign-in does not read as a record (another key, or a damaged file)");
        }
    }
    *saved = std::move(loaded);
    return engine::Status::Success();
}

engine::Status UserData::RemoveUser() { return Utility::Remove(kFileName, Folder()); }

engine::Status UserData::SetEmail(std::string email) {
    _email = std::move(email);
    return Save();
}

engine::Status UserData::SetPassword(const std::string& password) {
    _password.assign(password.begin(), password.end());
    return Save();
}

engine::Status UserData::Save() const {
    const std::string folder = Folder();
    if (!platform::Files::Exists(folder)) {
        // 0700 gives the owner alone access to the folder. If creating it fails, nothing is
        // written, though the new value stays in memory.
        if (auto made = platform::Files::CreateDirectories(folder, 0700); !made.Ok()) return made;
    }
    return Utility::SerializeString(kFileName, folder, engine::json::ToJsonText(*this));
}

void UserData::Login(OnLoginFinished onLoginFinished) const {
    const std::string password = Password();
    if (_email.empty() || password.empty()) {
        if (onLoginFinished) onLoginFinished(nullptr);
        return;
    }
    ScreenLog("Sign in via email " + _email);
    const bool started = RunService<IAccountSession>::Current().SignInViaEmail(
        _email, password, [onLoginFinished](const engine::Task<firebase::auth::User>& task) {
            if (onLoginFinished) onLoginFinished(&task);
        });
    // This relies on SignInViaEmail not running the lambda when it returns false; otherwise
    // onLoginFinished would be called twice.
    if (!started && onLoginFinished) onLoginFinished(nullptr);
}

#pragma once
// The saved sign-in: the e-mail address and password of the last account
// created on this device, kept in an encrypted local file. The JSON keys are
// the field names, leading underscores included; the password is written as
// its UTF-8 bytes, a JSON array of numbers 0-255.
//
// The file: the local file format (RC4 under the configured key, encoded
// name, owner-only) with the logical name "UserData" in the folder
// "QuorvithId" directly under the external storage root, so on disk it is
// <root>/QuorvithId/vxnlckrhdge=.brovane. It exists from the first account
// created on this device until sign-out.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Records/TwitterToken.h"
#include "engine/tasks/Status.h"
#include "engine/tasks/Task.h"

namespace firebase::auth {
struct User;
}

class UserData {
public:
    // Gets the finished sign-in task, or nothing when no sign-in was started.
    using OnLoginFinished = std::function<void(const engine::Task<firebase::auth::User>*)>;

    // The folder of the saved file: the external storage root + "/QuorvithId".
    static std::string Folder();
    // The saved record into *saved; an empty record when there is no file or
    // its text is empty. A file that does not read as a record (another key,
    // cut short) fails with InvalidData and a message that quotes nothing of
    // it; the other codes are those of the local files. *saved is left alone
    // on failure.
    static engine::Status Load(UserData* saved);
    // Deletes the saved file, if there is one.
    static engine::Status RemoveUser();

    // Each stores the value and writes the file at once (creating the folder);
    // the status is that of the write.
    engine::Status SetEmail(std::string email);
    engine::Status SetPassword(const std::string& password);
    // Signs in with the saved address and password when both are there;
    // otherwise onLoginFinished (if given) gets nothing at once.
    void Login(OnLoginFinished onLoginFinished) const;

    const std::string& Email() const { return _email; }
    const std::string& FacebookToken() const { return _facebookToken; }
    const std::optional<TwitterToken>& Twitter() const { return _twitterToken; }

    // Something to sign in with: an address, a Facebook token or a Twitter token.
    bool ReadyToLogin() const { return !_email.empty() || !_facebookToken.empty() || _twitterToken.has_value(); }

    template <class V>
    void Fields(V& v) {
        v("_email", _email);
        v("_password", _password);
        v("_facebookToken", _facebookToken);
        v("_twitterToken", _twitterToken);
    }

private:
    engine::Status Save() const;
    std::string Password() const { return {_password.begin(), _password.end()}; }

    std::string _email;
    std::vector<std::uint8_t> _password;
    // Both tokens are carried through the file; the app never sets them.
    std::string _facebookToken;
    std::optional<TwitterToken> _twitterToken;
};

#pragma once
// The saved sign-in: the e-mail address and password of the last account
// created on this device, kept in an encrypted local file. The JSON keys are
// the field names, leading underscores included; the password is written as
// its UTF-8 bytes, a JSON array of numbers 0-255.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/Records/TwitterToken.h"

class UserData {
public:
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
    std::string _email;
    std::vector<std::uint8_t> _password;
    // Both tokens are carried through the file; the app never sets them.
    std::string _facebookToken;
    std::optional<TwitterToken> _twitterToken;
};

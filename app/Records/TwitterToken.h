#pragma once
// The credentials of a Twitter login: access token and token secret.

#include <string>

struct TwitterToken {
    std::string AuthToken;
    std::string AuthSecret;

    template <class V>
    void Fields(V& v) {
        v("AuthToken", AuthToken);
        v("AuthSecret", AuthSecret);
    }
};

#pragma once
// The accounts service: holds the signed-in account. Sign-in, sign-up and the
// saved sign-in come with the accounts screens; until an account signs in,
// User is empty.

#include <memory>
#include <string>

#include "app/Bases/Singleton.h"

struct SignedInUser {
    std::string UserId;
    std::string Email;
};

class FirebaseAuthenticationManager : public Singleton<FirebaseAuthenticationManager> {
public:
    static constexpr std::string_view FullTypeName = "FirebaseAuthenticationManager";

    // The signed-in account; empty when nobody is signed in.
    std::shared_ptr<const SignedInUser> User;

    void Initialize() override { Singleton::Initialize(); }
};

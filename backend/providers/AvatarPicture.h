#pragma once
// The picture a provider shows for an account: a head-and-shoulders figure on
// a background whose colour comes from the account id, so each account keeps
// its own.

#include <string>

namespace backend::providers {

constexpr int kAvatarSize = 200;

// JPEG bytes of a kAvatarSize x kAvatarSize picture.
std::string DrawAvatarJpeg(const std::string& accountId);

} // namespace backend::providers

#pragma once
// Object names as the file store accepts them: relative paths of non-empty
// segments, none of them "." or "..", without NUL, backslash, CR or LF, at most
// 1024 bytes. Anything else could point outside its folder and is refused.

#include <string>
#include <string_view>

namespace backend::storage {

constexpr std::size_t kMaxObjectNameBytes = 1024;

bool IsValidObjectName(std::string_view name);

// The first segment: the owner's folder ("uid" of "uid/profile_picture.png").
std::string_view TopFolder(std::string_view name);

} // namespace backend::storage

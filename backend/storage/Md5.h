#pragma once
// MD5 digest (RFC 1321), which the file store reports for every object as
// its Base64 "md5Hash". Not used for anything that needs to resist forgery.

#include <string>
#include <string_view>

namespace backend::storage {

std::string Md5(std::string_view bytes); // the 16 raw digest bytes

} // namespace backend::storage

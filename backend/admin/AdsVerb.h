#pragma once
// The shop's verb for its house banners, on the data directory directly
// (safe while a server runs on it):
//   ads add UNIT IMAGE URL    IMAGE a .png or .jpg file; URL absolute or "/..."
//   ads list
//   ads remove UNIT

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace backend::admin {

// words: "ads" and what follows. 0 when done, 1 when it could not be done, 2 for a wrong use.
int RunAdsVerb(const std::filesystem::path& dataDir, const std::vector<std::string>& words, std::ostream& out,
               std::ostream& err);

} // namespace backend::admin

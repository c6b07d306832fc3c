#pragma once
// The shop's verb for the identity providers' accounts, on the data directory
// directly (safe while a server runs on it):
//   provider-user add facebook|twitter EMAIL NAME [GENDER]   (EMAIL "-": none)
//   provider-user list facebook|twitter

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace backend::admin {

// words: "provider-user" and what follows. 0 when done, 2 for a wrong use.
int RunProviderUserVerb(const std::filesystem::path& dataDir, const std::vector<std::string>& words, std::ostream& out,
                        std::ostream& err);

} // namespace backend::admin

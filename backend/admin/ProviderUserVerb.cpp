/*
 * Adds or lists the accounts of one identity provider through a ProviderStore opened on the data
 * directory. The words are checked before the directory or the store is touched. Each account is
 * printed as one line of JSON, so the output can be read line by line.
 */
#include "backend/admin/ProviderUserVerb.h"

#include <chrono>
#include <ostream>

#include <nlohmann/json.hpp>

#include "backend/providers/ProviderStore.h"

namespace backend::admin {
namespace {

constexpr const char* kUse = "use: provider-user add facebook|twitter EMAIL NAME [GENDER]  |  provider-user list facebook|twitter\n";

nlohmann::ordered_json ToJson(const providers::ProviderAccount& account) {
    return {{"provider", account.provider}, {"id", account.id}, {"email", account.email}, {"name", account.name},
            {"gender", account.gender}};
}

} // namespace

int RunProviderUserVerb(const std::filesystem::path& dataDir, const std::vector<std::string>& words, std::ostream& out,
                        std::ostream& err) {
    // GENDER is the optional sixth word, counted with "provider-user" itself.
    const bool add = words.size() >= 5 && words.size() <= 6 && words[1] == "add";
    const bool list = words.size() == 3 && words[1] == "list";
    // words[2] is only looked at once add or list holds, and both mean at least three words.
    if ((!add && !list) || (words[2] != "facebook" && words[2] != "twitter")) {
        err << kUse;
        return 2;
    }
    std::filesystem::create_directories(dataDir);
    providers::ProviderStore store(dataDir);
    const std::string& provider = words[2];
    if (list) {
        auto accounts = store.Accounts(provider);
        if (accounts.empty()) out << "no " << provider << " accounts\n";
        for (const auto& account : accounts) out << ToJson(account).dump() << "\n";
        return 0;
    }
    // From here on an empty address means none; only a given one has to contain "@".
    const std::string email = words[3] == "-" ? "" : words[3];
    if (!email.empty() && email.find('@') == std::string::npos) {
        err << "not an e-mail address: " << email << "\n";
        return 2;
    }
    const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    auto account = store.AddAccount(provider, email, words[4], words.size() == 6 ? words[5] : "", nowMs);
    // No account back is reported as an address already in use, with 1 rather than the 2 of a
    // wrong use.
    if (!account) {
        err << provider << " already has an account with the address " << email << "\n";
        return 1;
    }
    out << ToJson(*account).dump() << "\n";
    return 0;
}

} // namespace backend::admin

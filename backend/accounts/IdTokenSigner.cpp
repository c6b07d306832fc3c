/*
 * Signs ID tokens with a secret kept on disk and checks them when they come back. The constructor
 * loads the secret once, and Issue and Check both work from that copy, so tokens stay valid across
 * restarts for as long as the file keeps its bytes. Issue signs the exact text of header and
 * payload. Check recomputes the MAC over that same text before it parses anything, then reads the
 * claims. Account state plays no part here: a Valid result speaks only for the token itself.
 */
#include "backend/accounts/IdTokenSigner.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "backend/common/Encoding.h"

namespace backend::accounts {
namespace {

constexpr std::size_t kMaxTokenLength = 8192;

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// O_EXCL makes creation a single step: when several processes start on an empty directory, one
// creates the file and the others get EEXIST and read it instead.
std::string LoadOrCreateSecret(const std::filesystem::path& path, std::size_t bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        std::string secret = encoding::RandomBytes(bytes);
        // A short write counts as failure. The fsync comes before the secret is returned, so no
        // token is signed with a key that a crash could still lose.
        bool written = ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size()) &&
                       ::fsync(fd) == 0;
        ::close(fd);
        if (!written) {
            // A partial file left behind would fail the size check below on every later start.
            std::filesystem::remove(path);
            throw std::runtime_error("cannot write " + path.string());
        }
        return secret;
    }
    if (errno != EEXIST) throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
    std::string secret = ReadWhole(path);
    // Sign and Check hand libsodium a bare pointer and no key length, so a file of another size
    // must stop here.
    if (secret.size() != bytes) throw std::runtime_error(path.string() + " does not hold a secret of this backend");
    return secret;
}

IdTokenSigner::IdTokenSigner(const std::filesystem::path& secretFile, std::string projectId)
    : _secret(LoadOrCreateSecret(secretFile, crypto_auth_hmacsha256_KEYBYTES)), _projectId(std::move(projectId)) {}

std::string IdTokenSigner::Sign(const std::string& signedPart) const {
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256(mac, reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size(),
                           reinterpret_cast<const unsigned char*>(_secret.data()));
    return std::string(reinterpret_cast<const char*>(mac), sizeof mac);
}

std::string IdTokenSigner::Issue(const std::string& uid, const std::string& email, bool emailVerified,
                                 std::int64_t issuedAtSeconds) const {
    nlohmann::ordered_json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    nlohmann::ordered_json payload = {{"iss", "https://securetoken.google.com/" + _projectId},
                                      {"aud", _projectId},
                                      {"auth_time", issuedAtSeconds},
                                      {"user_id", uid},
                                      {"sub", uid},
                                      {"iat", issuedAtSeconds},
                                      {"exp", issuedAtSeconds + kLifetimeSeconds},
                                      {"email", email},
                                      {"email_verified", emailVerified},
                                      {"firebase",
                                       {{"identities", {{"email", nlohmann::ordered_json::array({email})}}},
                                        {"sign_in_provider", "password"}}}};
    // The dumped text itself is what gets signed; changing even the order of the fields gives
    // another signature.
    std::string signedPart = encoding::Base64Url(header.dump()) + "." + encoding::Base64Url(payload.dump());
    return signedPart + "." + encoding::Base64Url(Sign(signedPart));
}

IdTokenCheck IdTokenSigner::Check(const std::string& token, std::int64_t nowSeconds) const {
    IdTokenCheck invalid;
    if (token.size() > kMaxTokenLength) return invalid;
    size_t first = token.find('.');
    size_t second = first == std::string::npos ? first : token.find('.', first + 1);
    // Exactly two dots are required. In "a.b.c" first is 1 and second is 3; with no dot at all,
    // first and second are both npos.
    if (second == std::string::npos || token.find('.', second + 1) != std::string::npos) return invalid;

    auto signature = encoding::FromBase64Url(std::string_view(token).substr(second + 1));
    if (!signature || signature->size() != crypto_auth_hmacsha256_BYTES) return invalid;
    std::string signedPart = token.substr(0, second);
    // libsodium compares the MACs in constant time, so timing does not tell how many bytes
    // matched.
    if (crypto_auth_hmacsha256_verify(reinterpret_cast<const unsigned char*>(signature->data()),
                                      reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size(),
                                      reinterpret_cast<const unsigned char*>(_secret.data())) != 0) {
        return invalid;
    }

    // The signature is ours, so the parts are JSON we wrote; still read them defensively.
    auto headerText = encoding::FromBase64Url(std::string_view(token).substr(0, first));
    // The length leaves out both dots: for "a.b.c" it is 3 - 1 - 1 = 1, which gives "b".
    auto payloadText = encoding::FromBase64Url(std::string_view(token).substr(first + 1, second - first - 1));
    if (!headerText || !payloadText) return invalid;
    // With exceptions turned off, bad JSON yields a discarded value, which the is_object tests
    // below turn away.
    nlohmann::json header = nlohmann::json::parse(*headerText, nullptr, false);
    nlohmann::json payload = nlohmann::json::parse(*payloadText, nullptr, false);
    if (!header.is_object() || header.value("alg", "") != "HS256" || !payload.is_object()) return invalid;
    if (payload.value("aud", "") != _projectId) return invalid;
    auto sub = payload.find("sub");
    auto iat = payload.find("iat");
    auto exp = payload.find("exp");
    if (sub == payload.end() || !sub->is_string() || sub->get<std::string>().empty() || iat == payload.end() ||
        !iat->is_number_integer() || exp == payload.end() || !exp->is_number_integer()) {
        return invalid;
    }

    AuthClaims claims;
    claims.uid = sub->get<std::string>();
    claims.email = payload.value("email", "");
    claims.emailVerified = payload.value("email_verified", false);
    claims.issuedAtSeconds = iat->get<std::int64_t>();
    claims.expiresAtSeconds = exp->get<std::int64_t>();
    // Expired is reported only after the signature and claims have passed, and without claims. The
    // end is exclusive: a token issued at 1000 is Valid at 4599 and Expired at 4600.
    if (nowSeconds >= claims.expiresAtSeconds) return IdTokenCheck{IdTokenState::Expired, std::nullopt};
    return IdTokenCheck{IdTokenState::Valid, std::move(claims)};
}

} // namespace backend::accounts

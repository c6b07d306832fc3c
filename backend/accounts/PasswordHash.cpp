#include "backend/accounts/PasswordHash.h"

#include <argon2.h>
#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace backend::accounts {
namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr std::string_view kPrefix = "$argon2id$v=19$";

// Argon2's memory, kept by the thread between hashes (see HashThreads).
class WorkArea {
public:
    std::uint8_t* Take(std::size_t bytes) {
        if (bytes > _size) {
            _bytes.reset();
            _size = 0;
            _bytes.reset(static_cast<std::uint8_t*>(::operator new[](bytes, kAlignment, std::nothrow)));
            if (_bytes) _size = bytes;
        }
        return _bytes.get();
    }

private:
    static constexpr std::align_val_t kAlignment{64};
    struct Free {
        void operator()(std::uint8_t* bytes) const { ::operator delete[](bytes, kAlignment); }
    };
    std::unique_ptr<std::uint8_t[], Free> _bytes;
    std::size_t _size = 0;
};

thread_local WorkArea tWorkArea;

int TakeWorkArea(std::uint8_t** memory, std::size_t bytes) {
    *memory = tWorkArea.Take(bytes); // Argon2 reports a null area as out of memory
    return *memory ? ARGON2_OK : ARGON2_MEMORY_ALLOCATION_ERROR;
}

void KeepWorkArea(std::uint8_t*, std::size_t) {} // Argon2 has wiped it already

struct Argon2idText {
    std::uint32_t memoryKiB = 0;
    std::uint32_t passes = 0;
    std::uint32_t lanes = 0;
    std::vector<std::uint8_t> salt;
    std::vector<std::uint8_t> hash;
};

std::string Base64(const std::vector<std::uint8_t>& bytes) {
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    text.resize(text.find('\0'));
    return text;
}

std::optional<std::vector<std::uint8_t>> FromBase64(std::string_view text) {
    std::vector<std::uint8_t> bytes(text.size() * 3 / 4 + 1);
    std::size_t length = 0;
    if (text.empty() ||
        sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0)
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

// Reads "<name><number>" off the front of text.
bool TakeNumber(std::string_view& text, std::string_view name, std::uint32_t& number) {
    if (text.substr(0, name.size()) != name) return false;
    text.remove_prefix(name.size());
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

std::optional<Argon2idText> Parse(std::string_view text) {
    Argon2idText parsed;
    if (text.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    text.remove_prefix(kPrefix.size());
    if (!TakeNumber(text, "m=", parsed.memoryKiB) || !TakeNumber(text, ",t=", parsed.passes) ||
        !TakeNumber(text, ",p=", parsed.lanes) || text.substr(0, 1) != "$")
        return std::nullopt;
    text.remove_prefix(1);
    std::size_t dollar = text.find('$');
    if (dollar == std::string_view::npos) return std::nullopt;
    auto salt = FromBase64(text.substr(0, dollar));
    auto hash = FromBase64(text.substr(dollar + 1));
    if (!salt || !hash) return std::nullopt;
    parsed.salt = std::move(*salt);
    parsed.hash = std::move(*hash);
    return parsed;
}

// Argon2id of password with the text's limits and salt into out (sized to the hash wanted).
int Argon2id(const std::string& password, const Argon2idText& limits, std::vector<std::uint8_t>& out) {
    argon2_context context{};
    context.out = out.data();
    context.outlen = static_cast<std::uint32_t>(out.size());
    context.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(password.data()));
    context.pwdlen = static_cast<std::uint32_t>(password.size());
    context.salt = const_cast<std::uint8_t*>(limits.salt.data());
    context.saltlen = static_cast<std::uint32_t>(limits.salt.size());
    context.t_cost = limits.passes;
    context.m_cost = limits.memoryKiB;
    context.lanes = limits.lanes;
    context.threads = 1;
    context.version = ARGON2_VERSION_13;
    context.allocate_cbk = TakeWorkArea;
    context.free_cbk = KeepWorkArea;
    context.flags = ARGON2_DEFAULT_FLAGS;
    return argon2id_ctx(&context);
}

void Initialise() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

int HashThreads(unsigned cores, const PasswordHashLimits& limits) {
    const std::size_t byMemory = kHashMemoryBudgetBytes / std::max<std::size_t>(limits.memLimitBytes, 1);
    return static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(cores, byMemory)));
}

std::string HashPassword(const std::string& password, const PasswordHashLimits& limits) {
    Initialise();
    if (limits.opsLimit > UINT32_MAX || limits.memLimitBytes / 1024 > UINT32_MAX)
        throw std::invalid_argument("password hashing limits out of range");
    Argon2idText text;
    text.memoryKiB = static_cast<std::uint32_t>(limits.memLimitBytes / 1024);
    text.passes = static_cast<std::uint32_t>(limits.opsLimit);
    text.lanes = 1;
    text.salt.resize(kSaltBytes);
    randombytes_buf(text.salt.data(), text.salt.size());
    text.hash.resize(kHashBytes);
    int result = Argon2id(password, text, text.hash);
    if (result == ARGON2_MEMORY_ALLOCATION_ERROR) throw std::runtime_error("password hashing ran out of memory");
    if (result != ARGON2_OK) throw std::runtime_error(std::string("password hashing failed: ") + argon2_error_message(result));
    return std::string(kPrefix) + "m=" + std::to_string(text.memoryKiB) + ",t=" + std::to_string(text.passes) +
           ",p=" + std::to_string(text.lanes) + "$" + Base64(text.salt) + "$" + Base64(text.hash);
}

bool PasswordMatches(const std::string& storedHash, const std::string& password) {
    Initialise();
    if (storedHash.empty() || storedHash.size() >= crypto_pwhash_STRBYTES) return false;
    auto stored = Parse(storedHash);
    if (!stored) return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
    std::vector<std::uint8_t> computed(stored->hash.size());
    if (Argon2id(password, *stored, computed) != ARGON2_OK) return false;
    return sodium_memcmp(computed.data(), stored->hash.data(), computed.size()) == 0;
}

} // namespace backend::accounts

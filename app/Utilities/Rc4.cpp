// RC4 (ARC4) as published: key schedule from a fresh state table for every
// call, no keystream bytes dropped.

#include <bit>
#include <cstring>
#include <utility>

#include "app/Utilities/Utility.h"

namespace Dunmarel::Assets::Scripts::Utilities {

namespace {

// The state table and its two indexes between bytes.
struct Rc4State {
    // Entries held as 32-bit words: byte-sized entries make every swap a
    // partial store that the next lookup has to wait for.
    std::uint32_t s[256];
    std::uint32_t i = 0;
    std::uint32_t j = 0;

    explicit Rc4State(std::span<const std::uint8_t> key) {
        for (std::uint32_t n = 0; n < 256; ++n) s[n] = n;
        const std::size_t keySize = key.size();
        for (std::size_t n = 0, k = 0; n < 256; ++n) {
            j = (j + s[n] + key[k]) & 0xFF;
            std::swap(s[n], s[j]);
            if (++k == keySize) k = 0;
        }
        j = 0;
    }

    std::uint8_t NextByte() {
        i = (i + 1) & 0xFF;
        std::uint32_t si = s[i];
        j = (j + si) & 0xFF;
        std::uint32_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        return static_cast<std::uint8_t>(s[(si + sj) & 0xFF]);
    }
};

void Rc4Xor(std::span<const std::uint8_t> key, const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
    if (key.empty()) throw EncryptionKeyError("RC4 needs a key of at least one byte");
    Rc4State state(key);
    std::size_t n = 0;
    // Eight keystream bytes are gathered into one word and applied with a
    // single load, XOR and store.
    for (; n + 8 <= size; n += 8) {
        std::uint64_t stream = 0;
        for (int b = 0; b < 8; ++b) {
            int shift = std::endian::native == std::endian::little ? 8 * b : 8 * (7 - b);
            stream |= std::uint64_t{state.NextByte()} << shift;
        }
        std::uint64_t word;
        std::memcpy(&word, in + n, 8);
        word ^= stream;
        std::memcpy(out + n, &word, 8);
    }
    for (; n < size; ++n) out[n] = in[n] ^ state.NextByte();
}

} // namespace

Utility::Bytes Utility::Encrypt(std::span<const std::uint8_t> pwd, std::span<const std::uint8_t> data) {
    Bytes out(data.size());
    Rc4Xor(pwd, data.data(), out.data(), data.size());
    return out;
}

Utility::Bytes Utility::Decrypt(std::span<const std::uint8_t> pwd, std::span<const std::uint8_t> data) { return Encrypt(pwd, data); }

} // namespace Dunmarel::Assets::Scripts::Utilities

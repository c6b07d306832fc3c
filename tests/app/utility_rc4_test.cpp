/*
 * Checks Utility::Encrypt and Utility::Decrypt as the RC4 stream cipher, against published cipher
 * texts and keystream bytes. Keys and texts become byte vectors through BytesOf, and results are
 * compared as upper-case hex, so a failure prints readable digits. The parameterised cases run
 * both directions with one key, while the plain tests cover a long keystream and the empty inputs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Utilities/Utility.h"

using Dunmarel::Assets::Scripts::Utilities::EncryptionKeyError;
using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

std::vector<std::uint8_t> BytesOf(std::string_view text) { return {text.begin(), text.end()}; }

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out;
    for (auto b : bytes) {
        // The high four bits come first, so 0x0F becomes "0F" and a byte fills two digits even
        // when it is below 16.
        out += Digits[b >> 4];
        out += Digits[b & 15];
    }
    return out;
}

struct Rc4Case {
    const char* key;
    const char* plaintext;
    const char* cipherHex;
};

std::ostream& operator<<(std::ostream& out, const Rc4Case& c) { return out << c.key << " / " << c.plaintext; }

class Rc4PublishedVectors : public ::testing::TestWithParam<Rc4Case> {};

TEST_P(Rc4PublishedVectors, EncryptGivesTheCipherTextAndDecryptTheText) {
    const auto& c = GetParam();
    auto cipher = Utility::Encrypt(BytesOf(c.key), BytesOf(c.plaintext));
    EXPECT_EQ(Hex(cipher), c.cipherHex);
    EXPECT_EQ(Utility::Decrypt(BytesOf(c.key), cipher), BytesOf(c.plaintext));
}

INSTANTIATE_TEST_SUITE_P(Rc4, Rc4PublishedVectors,
                         ::testing::Values(Rc4Case{"Key", "Plaintext", "BBF316E8D940AF0AD3"},
                                           Rc4Case{"Wiki", "pedia", "1021BF0420"},
                                           Rc4Case{"Secret", "Attack at dawn", "459448701A190F4FA514250A38D4"}));

// RFC 6229, 40-bit key 0x0102030405: keystream bytes at several offsets,
// including one past 4 KiB.
TEST(Rc4, KeystreamMatchesRfc6229AtEveryListedOffset) {
    const std::vector<std::uint8_t> key = {1, 2, 3, 4, 5};
    // RC4 XORs the data with its keystream, and XOR with zero changes nothing, so encrypting zeros
    // yields the keystream itself. The length 0x1010 just covers the 16 bytes at the last offset,
    // 0x1000.
    const std::vector<std::uint8_t> zeros(0x1010, 0);
    auto stream = Utility::Encrypt(key, zeros);
    // Stops the test on a short result, because the slices below would otherwise read past its
    // end.
    ASSERT_EQ(stream.size(), zeros.size());

    struct Expected {
        std::size_t offset;
        const char* hex;
    };
    const Expected table[] = {
        {0x0000, "B2396305F03DC027CCC3524A0A1118A8"}, {0x0010, "6982944F18FC82D589C403A47A0D0919"},
        {0x00F0, "28CB1132C96CE286421DCAADB8B69EAE"}, {0x0100, "1CFCF62B03EDDB641D77DFCF7F8D8C93"},
        {0x0300, "EB62638D4F0BA1FE9FCA20E05BF8FF2B"}, {0x0FF0, "068326A2118416D21F9D04B2CD1CA050"},
        {0x1000, "FF25B58995996707E51FBDF08B34D875"},
    };
    for (const auto& e : table) {
        std::vector<std::uint8_t> chunk(stream.begin() + static_cast<long>(e.offset),
                                        stream.begin() + static_cast<long>(e.offset) + 16);
        EXPECT_EQ(Hex(chunk), e.hex) << "offset " << e.offset;
    }
}

TEST(Rc4, EmptyDataGivesEmptyResultAndAnEmptyKeyIsRefused) {
    EXPECT_TRUE(Utility::Encrypt(BytesOf("Key"), {}).empty());
    EXPECT_THROW(Utility::Encrypt({}, BytesOf("Plaintext")), EncryptionKeyError);
}

} // namespace

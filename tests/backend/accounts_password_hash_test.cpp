/*
 * Checks that HashPassword writes standard Argon2 text and that PasswordMatches reads such text
 * back. libsodium acts as an independent judge of the same strings, so an error shared by both
 * functions would still show. The cases run from the default limits, through fixed texts with
 * known passwords and texts damaged on purpose, to four threads hashing at once. Most cases use
 * small limits, because the memory cost is paid again on each check.
 */
#include <sodium.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "backend/accounts/PasswordHash.h"
#include "tests/backend/accounts_test_support.h"

namespace backend::testing {
namespace {

using accounts::HashPassword;
using accounts::PasswordMatches;

TEST(PasswordHashTest, DefaultLimitsAreArgon2idInTheEncodedForm) {
    std::string hash = HashPassword("secret1");
    // rfind with start 0 can only match at the front, so a result of 0 means "begins with". The
    // memory figure is in KiB: 19456 / 1024 = 19 MiB, with two passes and one lane.
    EXPECT_EQ(hash.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << hash;
    EXPECT_TRUE(PasswordMatches(hash, "secret1"));
    EXPECT_FALSE(PasswordMatches(hash, "secret2"));
    // Any Argon2 library reads the text: here libsodium's own check.
    ASSERT_GE(sodium_init(), 0);
    // libsodium returns 0 for a match and takes the password length without the terminator, 7 for
    // "secret1".
    EXPECT_EQ(crypto_pwhash_str_verify(hash.c_str(), "secret1", 7), 0);
    EXPECT_NE(crypto_pwhash_str_verify(hash.c_str(), "secret2", 7), 0);
}

// Accounts stored before: texts made by libsodium's crypto_pwhash_str.
TEST(PasswordHashTest, StoredTextsOfTheEarlierHasherStillMatch) {
    // One argon2id and one argon2i text, both for "secret1": the matcher has to take variant and
    // limits from the text, not from today's defaults.
    const char* stored[] = {
        "$argon2id$v=19$m=64,t=1,p=1$inOFZcZSjjtECJzNE/mJVA$MCKhQ19a2E1xD4caBhhACUdL7X3dWhA9sFM/iw83HD4",
        "$argon2i$v=19$m=64,t=3,p=1$VP/U6jn3Vonehn5rwgD2qQ$wn6e57dFPV8LRqNRdA8dDEcLwX2IbP8o4/aJuIezf/U",
    };
    for (const char* text : stored) {
        EXPECT_TRUE(PasswordMatches(text, "secret1")) << text;
        EXPECT_FALSE(PasswordMatches(text, "secret2")) << text;
        EXPECT_FALSE(PasswordMatches(text, "")) << text;
    }
}

TEST(PasswordHashTest, DamagedTextsMatchNothing) {
    const std::string good =
        "$argon2id$v=19$m=64,t=1,p=1$inOFZcZSjjtECJzNE/mJVA$MCKhQ19a2E1xD4caBhhACUdL7X3dWhA9sFM/iw83HD4";
    // The undamaged text has to match first; otherwise the refusals below would prove nothing.
    ASSERT_TRUE(PasswordMatches(good, "secret1"));
    // Some entries break the syntax, others stay well formed but no longer belong to the hash: t=2
    // and m=65 are valid limits that give another result. The entry ending in HD5 is subtle: 43
    // base64 characters hold 258 bits for 256 bits of hash, and 4 (111000) and 5 (111001) differ
    // only in a spare bit, so a lenient decoder would see the same 32 bytes. m=99999999999 does
    // not fit in 32 bits.
    const std::string damaged[] = {
        "",
        "not a hash",
        good.substr(0, good.size() - 1),                                   // a hash one character short
        good.substr(0, good.rfind('$')),                                   // no hash at all
        good.substr(0, good.rfind('$') + 1),                               // an empty hash
        "$argon2id$v=19$m=64,t=1,p=1$$MCKhQ19a2E1xD4caBhhACUdL7X3dWhA9sFM/iw83HD4", // no salt
        "$argon2id$v=19$m=64,t=1,p=1$inOFZcZSjjtECJzNE/mJVA$MCKhQ19a2E1xD4caBhhACUdL7X3dWhA9sFM/iw83HD5",
        "$argon2id$v=19$m=64,t=2,p=1$inOFZcZSjjtECJzNE/mJVA$MCKhQ19a2E1xD4caBhhACUdL7X3dWhA9sFM/iw83HD4",
        "$argon2id$v=19$m=65,t=1,p=1$inOFZcZSjjtECJzNE/mJVA$MCKhQ19a2E1xD4caBhhACUdL7X3dWhA9sFM/iw83HD4",
        "$argon2id$v=19$m=,t=1,p=1$inOFZcZSjjtECJzNE/mJVA$MCKhQ19a2E1xD4caBhhACUdL7X3dWhA9sFM/iw83HD4",
        "$argon2id$v=19$m=64,t=0,p=1$inOFZcZSjjtECJzNE/mJVA$MCKhQ19a2E1xD4caBhhACUdL7X3dWhA9sFM/iw83HD4",
        "$argon2id$v=19$m=99999999999,t=1,p=1$inOFZcZSjjtECJzNE/mJVA$MCKhQ19a2E1xD4caBhhACUdL7X3dWhA9sFM/iw83HD4",
        "$argon2id$v=19$m=64,t=1,p=1$in*FZcZSjjtECJzNE/mJVA$MCKhQ19a2E1xD4caBhhACUdL7X3dWhA9sFM/iw83HD4",
        "$argon2id$v=19$m=64,t=1,p=1$inOFZcZSjjtECJzNE/mJVA$MCKhQ19a2E1xD4caBhhACUdL7X3dWhA9sFM/iw83HD4=",
        "$argon2id$v=18$m=64,t=1,p=1$inOFZcZSjjtECJzNE/mJVA$MCKhQ19a2E1xD4caBhhACUdL7X3dWhA9sFM/iw83HD4",
        good + "$",
        good + std::string(200, 'A'),
    };
    for (const std::string& text : damaged) EXPECT_FALSE(PasswordMatches(text, "secret1")) << text;
}

// Each hashing thread keeps its work area between hashes; one that grows
// (a larger limit after a smaller one) or is reused must hash like a fresh one.
TEST(PasswordHashTest, ThreadsHashingSideBySideWithDifferentLimits) {
    const accounts::PasswordHashLimits small = FastHashing();
    // The second limit is in bytes: 4 << 20 = 4194304, which is 4096 KiB and appears in the text
    // as m=4096.
    const accounts::PasswordHashLimits large{1, 4u << 20};
    std::vector<std::vector<std::string>> hashes(4);
    std::vector<std::thread> threads;
    // The outer vector has its final size before a thread starts and each thread appends only to
    // its own entry, so no lock is needed. t is captured by value because the loop goes on
    // changing it.
    for (std::size_t t = 0; t < hashes.size(); ++t)
        threads.emplace_back([&hashes, t, small, large] {
            // The rounds go small, large, small: round 1 makes the work area grow and round 2 uses
            // it again with the smaller limit.
            for (int round = 0; round < 3; ++round)
                hashes[t].push_back(HashPassword("pass-" + std::to_string(t) + "-" + std::to_string(round),
                                                 round == 1 ? large : small));
        });
    // All threads must be finished before their results are read.
    for (auto& thread : threads) thread.join();
    for (std::size_t t = 0; t < hashes.size(); ++t) {
        ASSERT_EQ(hashes[t].size(), 3u);
        for (int round = 0; round < 3; ++round) {
            const std::string& hash = hashes[t][static_cast<std::size_t>(round)];
            // "$argon2id$v=19$" has 15 characters, so the memory field must start at index 15.
            EXPECT_EQ(hash.find(round == 1 ? "m=4096," : "m=64,"), std::string("$argon2id$v=19$").size()) << hash;
            EXPECT_TRUE(PasswordMatches(hash, "pass-" + std::to_string(t) + "-" + std::to_string(round)));
            // Thread and round numbers are single digits, so each password is as long as
            // "pass-0-0", 8 characters.
            EXPECT_EQ(crypto_pwhash_str_verify(hash.c_str(), ("pass-" + std::to_string(t) + "-" +
                                                               std::to_string(round)).c_str(),
                                               std::string("pass-0-0").size()),
                      0)
                << hash;
        }
    }
    // Password and limits are the same as in thread 0, round 0, so only the salt can make the
    // texts differ.
    EXPECT_NE(hashes[0][0], HashPassword("pass-0-0", small)) << "every hash has a salt of its own";
}

} // namespace
} // namespace backend::testing

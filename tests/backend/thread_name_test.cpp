/*
 * Each given name is set and read back inside a fresh thread, so the thread running the tests
 * keeps its own name.
 */
#include <pthread.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "backend/common/ThreadName.h"

namespace backend::testing {
namespace {

TEST(ThreadNameTest, ALongNameIsCutAtItsLastSpaceWithinFifteenBytes) {
    const std::pair<const char*, const char*> cases[] = {
        {"network", "network"},
        {"hashing pool", "hashing pool"},
        {"functions thread", "functions"},
        {"averyveryverylongname", "averyveryverylo"},
        {" leading space and more", " leading space"},
    };
    for (const auto& [given, shown] : cases) {
        std::string seen;
        std::thread([&seen, given] {
            NameThisThread(given);
            // A Linux thread name holds fifteen bytes and a zero. "functions thread" has sixteen,
            // so it is cut back to "functions".
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            seen = name;
        }).join();
        EXPECT_EQ(seen, shown) << given;
    }
}

} // namespace
} // namespace backend::testing

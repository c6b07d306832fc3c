/*
 * Checks how a BurstLog thins repeated lines: Note passes on the first of a burst and counts the
 * rest, Tick reports and resets the count, and a Tick with nothing counted ends the burst.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backend/common/BurstLog.h"

namespace backend::testing {
namespace {

TEST(BurstLogTest, OneLineABurstThenHowManyMoreEachSecondItLasts) {
    std::vector<std::string> lines;
    BurstLog log([&lines](const std::string& line) { lines.push_back(line); }, "refusals");
    int formatted = 0;
    auto note = [&](const std::string& line) {
        log.Note([&] {
            ++formatted;
            return line;
        });
    };

    // Of these five, the first is written out and four are counted, which gives the "4 more" at
    // the next Tick.
    for (int i = 0; i < 5; ++i) note("refused " + std::to_string(i));
    EXPECT_EQ(lines, std::vector<std::string>{"refused 0"});
    EXPECT_EQ(formatted, 1) << "the counted lines are never formatted";

    log.Tick();
    note("refused 5");
    log.Tick();
    EXPECT_EQ(lines, (std::vector<std::string>{"refused 0", "4 more refusals in the last second",
                                               "1 more refusals in the last second"}));

    log.Tick(); // a quiet second ends the burst
    log.Tick();
    EXPECT_EQ(lines.size(), 3u);
    note("refused again");
    EXPECT_EQ(lines.back(), "refused again");
}

} // namespace
} // namespace backend::testing

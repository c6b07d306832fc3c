// The bounded queues of the threads off the network thread, and the group
// commit new accounts share.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "backend/common/GroupCommit.h"
#include "backend/common/WorkQueue.h"

namespace backend {
namespace {

TEST(WorkQueueTest, RefusesPastItsCapacityAndRunsWhatItTookBeforeItEnds) {
    // What the jobs refer to is declared before the queue, because waiting jobs still run while
    // the queue is being destroyed at the end of the inner block.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> ran{0};
    std::vector<std::string> logged;
    {
        WorkQueue queue("test queue", 1, 3, [&logged](const std::string& line) { logged.push_back(line); });
        std::promise<void> started;
        ASSERT_TRUE(queue.TryPost([&] {
            started.set_value();
            released.wait();
            ++ran;
        }));
        started.get_future().wait(); // the thread holds the first job; three may wait
        EXPECT_TRUE(queue.TryPost([] { throw std::runtime_error("broken"); }));
        EXPECT_TRUE(queue.TryPost([&] { ++ran; }));
        EXPECT_TRUE(queue.TryPost([&] { ++ran; }));
        EXPECT_FALSE(queue.TryPost([&] { ++ran; })) << "a fourth waiting job";
        // Three jobs already wait here, so this one goes in over the capacity that TryPost just
        // enforced.
        queue.Post([&] { ++ran; }); // the backend's own work is never refused
        release.set_value();
    }
    // The four are the blocking job, the two counting jobs TryPost took and the posted one. The
    // throwing job never counts, and the refused one would have made it five.
    EXPECT_EQ(ran.load(), 4) << "every job taken ran, after one that threw";
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("broken"), std::string::npos) << logged[0];
}

struct Item {
    int number = 0;
    bool committed = false;
};

// Caller 0 commits alone and is held until all sixteen have arrived. The other fifteen gather
// behind it and go into the second commit together, which makes two commits in total.
TEST(GroupCommitTest, CallersWaitingTogetherShareOneCommitAndReturnOnlyOnceCommitted) {
    constexpr int kCallers = 16;
    GroupCommit<Item> group;
    std::vector<Item> items(kCallers);
    std::atomic<int> arrived{0}, inCommit{0}, overlapping{0}, commits{0};
    std::atomic<bool> returnedEarly{false};
    auto commit = [&](const std::vector<Item*>& batch) {
        // A second thread entering before the decrement below sees a count above 1, which is how
        // an overlap is noticed.
        if (++inCommit > 1) ++overlapping;
        if (commits++ == 0) {
            // The first commit is slow: everyone else arrives meanwhile.
            while (arrived.load() < kCallers) std::this_thread::yield();
            // A caller counts itself as arrived just before it calls Run. The pause gives the last
            // ones time to get inside, as a latecomer could need a third commit.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        for (Item* item : batch) item->committed = true;
        --inCommit;
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kCallers; ++i)
        threads.emplace_back([&, i] {
            items[static_cast<std::size_t>(i)].number = i;
            if (i > 0)
                while (commits.load() == 0) std::this_thread::yield(); // caller 0 commits first
            ++arrived;
            group.Run(items[static_cast<std::size_t>(i)], commit);
            // The flag is read without a lock, which relies on Run returning only after the commit
            // that set it.
            if (!items[static_cast<std::size_t>(i)].committed) returnedEarly = true;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(returnedEarly.load());
    EXPECT_EQ(overlapping.load(), 0) << "two commits ran at once";
    EXPECT_EQ(commits.load(), 2) << "the callers who waited went into one commit";
}

TEST(GroupCommitTest, AFailedCommitFailsItsCallersAndTheNextOneStillRuns) {
    GroupCommit<Item> group;
    Item first, second;
    EXPECT_THROW(group.Run(first, [](const std::vector<Item*>&) { throw std::runtime_error("disk full"); }),
                 std::runtime_error);
    // The same group is used again, so this would hang or throw if the failure had left it marked
    // as busy or had kept the error.
    group.Run(second, [](const std::vector<Item*>& batch) {
        for (Item* item : batch) item->committed = true;
    });
    EXPECT_FALSE(first.committed);
    EXPECT_TRUE(second.committed);
}

} // namespace
} // namespace backend

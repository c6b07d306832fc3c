/*
 * Runs posted jobs on a fixed set of threads, each with its own queue and lock, so that a slow job
 * holds up its own lane and no other.
 */
#include "backend/server/ReplySenders.h"

#include "backend/common/ThreadName.h"

namespace backend::server {

ReplySenders::ReplySenders(int threads) {
    for (int i = 0; i < threads; ++i) {
        auto lane = std::make_unique<Lane>();
        lane->thread = std::thread([l = lane.get()] {
            NameThisThread("reply sender");
            Run(*l);
        });
        _lanes.push_back(std::move(lane));
    }
}

ReplySenders::~ReplySenders() {
    for (auto& lane : _lanes) {
        {
            std::lock_guard lock(lane->mutex);
            lane->stop = true;
        }
        // All lanes are told to stop before the first join, so they drain side by side.
        lane->wake.notify_one();
    }
    for (auto& lane : _lanes) lane->thread.join();
}

void ReplySenders::Post(int lane, std::function<void()> job) {
    Lane& l = *_lanes[static_cast<std::size_t>(lane)];
    {
        std::lock_guard lock(l.mutex);
        l.jobs.push_back(std::move(job));
    }
    l.wake.notify_one();
}

void ReplySenders::Run(Lane& lane) {
    std::unique_lock lock(lane.mutex);
    for (;;) {
        lane.wake.wait(lock, [&] { return lane.stop || !lane.jobs.empty(); });
        // Empty after the wait means stop was set and no job is left.
        if (lane.jobs.empty()) return;
        auto job = std::move(lane.jobs.front());
        lane.jobs.pop_front();
        lock.unlock();
        job(); // a send job catches what it can fail with
        // Frees what the job captured before the next wait and outside the lock.
        job = nullptr;
        lock.lock();
    }
}

} // namespace backend::server

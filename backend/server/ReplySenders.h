#pragma once
// Threads that send finished replies for the network thread. On loopback a
// send also runs the receiver's side of the stack and wakes the reader, so
// a turn that answers many requests at once (a group commit) spends most of
// its time in the kernel; spread over these threads, the network thread
// reads on meanwhile. Internal to the server.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace backend::server {

class ReplySenders {
public:
    explicit ReplySenders(int threads);
    // Runs the jobs already posted, then joins.
    ~ReplySenders();
    ReplySenders(const ReplySenders&) = delete;
    ReplySenders& operator=(const ReplySenders&) = delete;

    int Size() const { return static_cast<int>(_lanes.size()); }
    // Runs job on thread `lane` (0 to Size() - 1), after the ones posted there before.
    void Post(int lane, std::function<void()> job);

private:
    struct Lane {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> jobs;
        bool stop = false;
        std::thread thread;
    };
    static void Run(Lane& lane);
    std::vector<std::unique_ptr<Lane>> _lanes;
};

} // namespace backend::server

#pragma once
// A fixed set of threads taking jobs from one queue in order. TryPost
// refuses a job when `capacity` jobs already wait, so a caller can answer
// "busy" at once instead of letting the queue grow until its clients give up;
// Post always queues (the backend's own work, never a client's). The
// destructor runs what is queued, then joins.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace backend {

class WorkQueue {
public:
    // log: where a job's exception is reported (the job is dropped, the thread goes on).
    WorkQueue(std::string name, int threads, std::size_t capacity,
              std::function<void(const std::string&)> log = {});
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    bool TryPost(std::function<void()> job);
    void Post(std::function<void()> job);

    int Threads() const { return static_cast<int>(_threads.size()); }
    std::size_t Capacity() const { return _capacity; }

private:
    void Run();

    const std::string _name;
    const std::size_t _capacity;
    std::function<void(const std::string&)> _log;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _stop = false;
    std::vector<std::thread> _threads;
};

} // namespace backend

/*
 * Runs posted jobs on a fixed set of threads. TryPost and Post append to _jobs under _mutex and
 * wake one worker; Run takes jobs from the front and runs them outside the lock, so a long job
 * holds up neither posting nor the other workers.
 */
#include "backend/common/WorkQueue.h"

#include <exception>

#include "backend/common/ThreadName.h"

namespace backend {

WorkQueue::WorkQueue(std::string name, int threads, std::size_t capacity, std::function<void(const std::string&)> log)
    : _name(std::move(name)), _capacity(capacity), _log(std::move(log)) {
    if (threads < 1) threads = 1;
    _threads.reserve(static_cast<std::size_t>(threads));
    // Workers use the mutex, queue and stop flag at once, which works because _threads is declared
    // after them.
    for (int i = 0; i < threads; ++i)
        _threads.emplace_back([this] {
            NameThisThread(_name);
            Run();
        });
}

WorkQueue::~WorkQueue() {
    {
        // Set under the lock so that a worker between testing the condition and going to sleep
        // cannot miss the wake-up.
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    for (auto& thread : _threads) thread.join();
}

bool WorkQueue::TryPost(std::function<void()> job) {
    {
        std::lock_guard lock(_mutex);
        // Only waiting jobs count: with one thread and capacity 2, one job may run while two wait.
        if (_jobs.size() >= _capacity) return false;
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
    return true;
}

void WorkQueue::Post(std::function<void()> job) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

void WorkQueue::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
            // Tested instead of _stop, so that jobs still queued at shutdown are run before the
            // thread ends.
            if (_jobs.empty()) return; // stopping, nothing left
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        // An exception leaving a thread's function would end the whole process, so it is caught
        // here.
        try {
            job();
        } catch (const std::exception& e) {
            if (_log) _log(_name + ": a job failed: " + e.what());
        } catch (...) {
            if (_log) _log(_name + ": a job failed");
        }
    }
}

} // namespace backend

#pragma once
// Callers on several threads that each need one small transaction on a
// shared file. Whoever arrives while a commit runs waits; the next commit
// takes everyone who waited, in one transaction, so many callers share one
// disk sync (group commit). The commit function runs on one caller's thread
// at a time; when it throws, every caller of that batch gets the exception.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace backend {

template <class Item>
class GroupCommit {
public:
    using Commit = std::function<void(const std::vector<Item*>& batch)>;

    // Returns once item was part of a commit that succeeded.
    void Run(Item& item, const Commit& commit) {
        Waiter me{&item, false, nullptr};
        std::unique_lock lock(_mutex);
        _waiting.push_back(&me);
        while (!me.done) {
            if (_committing) {
                _finished.wait(lock);
                continue;
            }
            _committing = true;
            std::vector<Waiter*> batch;
            batch.swap(_waiting);
            lock.unlock();
            std::vector<Item*> items;
            items.reserve(batch.size());
            for (Waiter* waiter : batch) items.push_back(waiter->item);
            std::exception_ptr failure;
            try {
                commit(items);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            for (Waiter* waiter : batch) {
                waiter->done = true;
                waiter->failure = failure;
            }
            _committing = false;
            _finished.notify_all();
        }
        if (me.failure) std::rethrow_exception(me.failure);
    }

private:
    struct Waiter {
        Item* item;
        bool done = false;
        std::exception_ptr failure;
    };
    std::mutex _mutex;
    std::condition_variable _finished;
    std::vector<Waiter*> _waiting;
    bool _committing = false;
};

} // namespace backend

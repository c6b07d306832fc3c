#pragma once
// Commits journal records on a thread of its own. Records submitted while a
// commit is running go into the next one, so many writes share one
// transaction (group commit) and the caller's thread never waits on the disk.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "backend/database/Journal.h"

namespace backend::database {

class GroupCommitter {
public:
    // Called on the committer thread after each transaction with the sequence
    // number of its last record, and the error when it failed.
    using Committed = std::function<void(std::uint64_t lastSeq, const std::optional<std::string>& error)>;

    GroupCommitter(std::unique_ptr<Journal> journal, Committed committed);
    // Commits what was submitted, then stops.
    ~GroupCommitter();

    void Submit(std::uint64_t seq, std::string record);
    // A snapshot taken after write `seq`; the writes up to it are dropped.
    void SubmitCheckpoint(std::uint64_t seq, std::string tree);
    // Waits until everything submitted so far is committed.
    void Flush();

private:
    struct Item {
        std::uint64_t seq;
        std::string text;
        bool checkpoint;
    };
    void Run();

    std::unique_ptr<Journal> _journal;
    Committed _committed;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<Item> _queue;
    bool _busy = false;
    bool _stop = false;
    std::thread _thread;
};

} // namespace backend::database

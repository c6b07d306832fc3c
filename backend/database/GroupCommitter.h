#pragma once
// Commits journal records on a thread of its own. Records submitted while a
// commit is running go into the next one, so many writes share one sync
// (group commit) and the caller's thread does not wait on the disk while
// one is running. When none is, the caller may commit on its own thread
// (CommitIfIdle): a lone write then costs no hand-over between threads.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

    // Records in order; the committed callback reports the last one.
    void Submit(std::vector<Journal::Record> records);
    // Commits the records on the calling thread when no commit is running or
    // queued, and returns true (error says whether it failed; the committed
    // callback is not called). Returns false, having done nothing, otherwise.
    bool CommitIfIdle(const std::vector<Journal::Record>& records, std::optional<std::string>& error);
    // Whether a commit is running or queued (a hint: it may end at once).
    bool Busy();
    // A snapshot taken after write `seq`; the writes up to it are dropped.
    void SubmitCheckpoint(std::uint64_t seq, std::string tree);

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
    std::deque<Item> _queue;
    bool _busy = false;
    bool _stop = false;
    std::thread _thread;
};

} // namespace backend::database

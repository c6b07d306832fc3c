/*
 * Queues records and snapshots under a mutex and writes them to the journal in batches on a
 * background thread. The mutex is released during disk work, and _busy marks the journal as in use
 * meanwhile. Run does not check _busy before taking a batch, so Submit, SubmitCheckpoint and
 * CommitIfIdle must all be called from one thread.
 */
#include "backend/database/GroupCommitter.h"

#include <vector>

#include "backend/common/ThreadName.h"

namespace backend::database {

// The thread starts in the initializer list and uses the other members at once, so _thread must
// stay the last one declared.
GroupCommitter::GroupCommitter(std::unique_ptr<Journal> journal, Committed committed)
    : _journal(std::move(journal)), _committed(std::move(committed)), _thread([this] {
          NameThisThread("committer");
          Run();
      }) {}

GroupCommitter::~GroupCommitter() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    _thread.join();
}

void GroupCommitter::Submit(std::vector<Journal::Record> records) {
    {
        std::lock_guard lock(_mutex);
        for (auto& r : records) _queue.push_back({r.seq, std::move(r.text), false});
    }
    _wake.notify_one();
}

bool GroupCommitter::Busy() {
    std::lock_guard lock(_mutex);
    return _busy || !_queue.empty();
}

bool GroupCommitter::CommitIfIdle(const std::vector<Journal::Record>& records, std::optional<std::string>& error) {
    {
        std::lock_guard lock(_mutex);
        if (_busy || !_queue.empty()) return false;
        _busy = true; // the committer thread waits for a queue, which only this caller fills
    }
    try {
        _journal->Append(records);
    } catch (const std::exception& e) {
        // A failed append still returns true with error set; false means only that nothing was
        // tried.
        error = e.what();
    }
    std::lock_guard lock(_mutex);
    _busy = false;
    return true;
}

void GroupCommitter::SubmitCheckpoint(std::uint64_t seq, std::string tree) {
    {
        std::lock_guard lock(_mutex);
        _queue.push_back({seq, std::move(tree), true});
    }
    _wake.notify_one();
}

void GroupCommitter::Run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [&] { return _stop || !_queue.empty(); });
        // Stopping waits for an empty queue, so work submitted before destruction is still
        // written.
        if (_queue.empty() && _stop) return;
        std::deque<Item> batch;
        batch.swap(_queue);
        _busy = true;
        lock.unlock();

        std::vector<Journal::Record> records;
        std::uint64_t lastSeq = 0;
        std::optional<std::string> error;
        auto flushRecords = [&] {
            if (records.empty()) return;
            try {
                _journal->Append(records);
            } catch (const std::exception& e) {
                if (!error) error = e.what();
            }
            records.clear();
        };
        for (auto& item : batch) {
            if (item.checkpoint) {
                // Records queued ahead of a snapshot are appended first, keeping the journal in
                // submission order. After a failed append the snapshot is skipped.
                flushRecords();
                if (!error) {
                    try {
                        _journal->Checkpoint(item.seq, item.text);
                    } catch (const std::exception& e) {
                        // A failed snapshot loses nothing: the writes stay in the log.
                        (void)e;
                    }
                }
            } else {
                lastSeq = item.seq;
                records.push_back({item.seq, std::move(item.text)});
            }
        }
        flushRecords();
        // One report covers the whole batch. A batch holding only snapshots leaves lastSeq at 0
        // and reports nothing.
        if (lastSeq != 0 || error) _committed(lastSeq, error);

        lock.lock();
        _busy = false;
    }
}

} // namespace backend::database

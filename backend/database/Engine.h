#pragma once
// The tree, its access rules and its durability, on the database thread.
//
// A write is applied to the tree at once and queued for the journal; its
// reply, and every reply or event produced after it, waits in order until the
// write is committed (After). So no one sees data that a crash could still
// take back, and a restart serves exactly what was acknowledged.
//
// Writes go to the committer thread, which commits whatever queued up while
// its last sync ran (group commit, pipelined with the reading of the next
// requests). At light load (no commit running, the last one held a single
// write) a write waits for the end of its loop turn instead; when no other
// came it is committed right on this thread, which saves two thread
// wake-ups on its reply's way.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/database/DbPath.h"
#include "backend/database/Journal.h"
#include "backend/database/Tree.h"
#include "backend/database/WriteOp.h"
#include "backend/http/HttpMessage.h"
#include "backend/rules/RuleSet.h"

namespace backend::database {

class GroupCommitter;

struct EngineOptions {
    std::filesystem::path file;               // the SQLite file
    SyncMode sync = SyncMode::Full;
    std::string rulesText;                    // empty: deny every read and write that is not the shop's
    std::function<void(std::function<void()>)> post; // runs a function on the database thread
    std::function<void(const std::string&)> log;
    std::function<std::int64_t()> nowMs;
    std::size_t checkpointBytes = 8u << 20;   // journal size that triggers a snapshot
};

class Engine {
public:
    // Loads the state. Throws JournalError or rules::RulesError.
    explicit Engine(EngineOptions options);
    ~Engine();

    bool StartedEmpty() const { return _startedEmpty; }
    const Tree& Data() const { return _tree; }
    const rules::RuleSet& Rules() const { return _rules; }
    std::int64_t Now() const { return _options.nowMs(); }
    bool Failed() const { return _failed; }
    void Log(const std::string& line) const;

    bool CanRead(const DbPath& path, const AuthClaims* auth, const rules::QueryInfo* query) const;
    // True when every entry of op may be written by auth. The values are
    // lent to the rules' view of the new data and back: op is unchanged.
    bool CanWrite(WriteOp& op, const AuthClaims* auth) const;
    // True when op would leave every node it writes as it is and auth may
    // read each of them: the retry of a write that went in while its reply
    // was lost. Such a write succeeds whatever the write rules say (they may
    // allow only a create); it tells the caller nothing a read would not.
    bool RepeatsStored(const WriteOp& op, const AuthClaims* auth) const;

    // Applies and submits a write; returns its sequence number. The values
    // move into the tree: observers, run right after the tree has changed,
    // see the paths of op and read the values from the tree.
    std::uint64_t Write(WriteOp op);
    using WriteObserver = std::function<void(const WriteOp&)>;
    void SetWriteObserver(WriteObserver observer) { _observer = std::move(observer); }

    // Runs fn(durable) once every write applied so far is committed;
    // durable is false when the commit failed.
    void After(std::function<void(bool durable)> fn);

private:
    void ScheduleCommit();
    void CommitPending();
    void OnCommitted(std::uint64_t seq, const std::optional<std::string>& error);
    void MaybeCheckpoint();

    EngineOptions _options;
    Tree _tree;
    rules::RuleSet _rules;
    bool _exactNewData = false;
    bool _startedEmpty = false;
    bool _failed = false;
    std::uint64_t _appliedSeq = 0;
    std::uint64_t _durableSeq = 0;
    std::size_t _logBytes = 0;
    std::size_t _snapshotBytes = 0;
    struct Waiting {
        std::uint64_t seq;
        std::function<void(bool)> fn;
    };
    std::deque<Waiting> _waiting;
    WriteObserver _observer;
    std::shared_ptr<bool> _alive;
    std::unique_ptr<GroupCommitter> _committer;
    std::vector<Journal::Record> _pending; // applied this turn, not yet handed to the journal
    bool _commitPosted = false;
    bool _lightLoad = true; // the last commit held one write
};

} // namespace backend::database

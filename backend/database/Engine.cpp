#include "backend/database/Engine.h"

#include <set>

#include "backend/database/GroupCommitter.h"

namespace backend::database {
namespace {

// The tree as a write would leave it, as far as the rules look at it. A full
// copy of a large tree per write would cost more than the write, so the view
// holds, for each written path, its record (the node two levels below the
// root, or the written node when it is higher) in full, merged with the
// write; the levels above hold only the written records. Rules that walk up
// with parent() get a full copy instead (exact). The written values are moved
// into the view; ReturnValues gives them back.
Json NewDataView(const Json& root, WriteOp& op, bool exact) {
    // Apply works on a full copy here and the entries keep their values, which is why ReturnValues
    // has nothing to do in this mode.
    if (exact) {
        Tree copy;
        copy.Replace(root);
        Apply(copy, op);
        return copy.Root();
    }
    Json view;
    std::set<DbPath> copiedRecords;
    for (auto& [relative, value] : op.entries) {
        DbPath full = op.path;
        full.insert(full.end(), relative.begin(), relative.end());
        // A write to /a/b/c first brings in the old /a/b, so that the rules also see the siblings
        // of c. A path of one or two keys replaces its whole node and needs no old data. The set
        // keeps a second entry under /a/b from copying the old record over what the first entry
        // wrote.
        if (full.size() > 2) {
            DbPath record(full.begin(), full.begin() + 2);
            if (copiedRecords.insert(record).second) {
                const Json* old = FindIn(root, record);
                SetIn(view, record, old ? *old : Json());
            }
        }
        if (value.is_null()) SetIn(view, full, Json());
        else SetIn(view, full, std::move(value));
    }
    return view;
}

// Returns nullptr when a key is absent or a node on the way is not an object; it never creates
// nodes.
Json* FindMutable(Json& root, const DbPath& path) {
    Json* node = &root;
    for (const auto& key : path) {
        if (!node->is_object()) return nullptr;
        auto& map = node->get_ref<Json::object_t&>();
        auto it = map.find(key);
        if (it == map.end()) return nullptr;
        node = &it->second;
    }
    return node;
}

void ReturnValues(Json& view, WriteOp& op, bool exact) {
    if (exact) return;
    for (auto& [relative, value] : op.entries) {
        // Moving from a Json leaves it null, so an entry that still has a value was not lent and
        // is left alone.
        if (!value.is_null()) continue; // null values were never lent
        DbPath full = op.path;
        full.insert(full.end(), relative.begin(), relative.end());
        if (Json* lent = FindMutable(view, full)) value = std::move(*lent);
    }
}

} // namespace

Engine::Engine(EngineOptions options)
    : _options(std::move(options)), _rules(rules::RuleSet::DenyAll()), _alive(std::make_shared<bool>(true)) {
    if (!_options.nowMs) {
        _options.nowMs = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    }
    if (!_options.rulesText.empty()) {
        _rules = rules::RuleSet::Parse(_options.rulesText);
        _exactNewData = _options.rulesText.find("parent()") != std::string::npos;
    }
    auto journal = std::make_unique<Journal>(_options.file, _options.sync);
    JournalState state = journal->Load();
    _tree.Replace(std::move(state.root));
    _startedEmpty = state.lastSeq == 0 && _tree.Root().is_null();
    _appliedSeq = _durableSeq = state.lastSeq;
    _logBytes = state.logBytes;
    _snapshotBytes = state.snapshotBytes;
    if (state.droppedLogBytes > 0)
        Log("database: dropped " + std::to_string(state.droppedLogBytes) +
            " bytes at the end of the write log: a write a crash cut short, never acknowledged");

    std::weak_ptr<bool> alive = _alive;
    auto post = _options.post;
    _committer = std::make_unique<GroupCommitter>(
        std::move(journal), [this, alive, post](std::uint64_t seq, const std::optional<std::string>& error) {
            post([this, alive, seq, error] {
                if (alive.lock()) OnCommitted(seq, error);
            });
        });
}

Engine::~Engine() {
    if (!_pending.empty()) _committer->Submit(std::move(_pending));
    _committer.reset(); // commits what is queued
    _alive.reset();
}

void Engine::Log(const std::string& line) const {
    if (_options.log) _options.log(line);
}

bool Engine::CanRead(const DbPath& path, const AuthClaims* auth, const rules::QueryInfo* query) const {
    rules::Context context;
    context.auth = auth;
    context.root = &_tree.Root();
    context.query = query;
    context.nowMs = static_cast<double>(Now());
    return _rules.CanRead(path, context);
}

bool Engine::CanWrite(WriteOp& op, const AuthClaims* auth) const {
    Json newRoot = NewDataView(_tree.Root(), op, _exactNewData);
    // The destructor hands the values back on every way out of the checks below, be it a refusal
    // or an exception. Meanwhile the entries in op may be null, so the loop uses only their paths.
    struct GiveBack {
        Json& view;
        WriteOp& op;
        bool exact;
        ~GiveBack() { ReturnValues(view, op, exact); }
    } giveBack{newRoot, op, _exactNewData};
    rules::Context context;
    context.auth = auth;
    context.root = &_tree.Root();
    context.newRoot = &newRoot;
    context.nowMs = static_cast<double>(Now());
    for (const auto& [relative, value] : op.entries) {
        DbPath full = op.path;
        full.insert(full.end(), relative.begin(), relative.end());
        if (!_rules.CanWrite(full, context)) return false;
    }
    return true;
}

bool Engine::RepeatsStored(const WriteOp& op, const AuthClaims* auth) const {
    if (op.entries.empty()) return false;
    for (const auto& [relative, value] : op.entries) {
        DbPath full = op.path;
        full.insert(full.end(), relative.begin(), relative.end());
        const Json* stored = _tree.Find(full);
        if (stored ? *stored != value : !value.is_null()) return false;
        if (!CanRead(full, auth, nullptr)) return false;
    }
    return true;
}

std::uint64_t Engine::Write(WriteOp op) {
    std::string record = ToRecord(op);
    for (auto& [relative, value] : op.entries) {
        DbPath full = op.path;
        full.insert(full.end(), relative.begin(), relative.end());
        _tree.Set(full, std::move(value));
        value = nullptr;
    }
    const std::uint64_t seq = ++_appliedSeq;
    _logBytes += record.size();
    _pending.push_back({seq, std::move(record)});
    // Under load the committer takes each write at once, so that its sync
    // overlaps the reading of the next requests. A lone write waits for the
    // end of the turn: it may stay alone and be committed right here.
    if (_pending.size() > 1 || !_lightLoad || _committer->Busy()) {
        _committer->Submit(std::move(_pending));
        _pending.clear();
        MaybeCheckpoint();
    } else {
        ScheduleCommit();
    }
    if (_observer) _observer(op);
    return seq;
}

void Engine::ScheduleCommit() {
    if (_commitPosted) return;
    _commitPosted = true;
    _options.post([this, alive = std::weak_ptr<bool>(_alive)] {
        if (alive.lock()) CommitPending();
    });
}

// Committing here blocks this thread for one sync: worth it for one write
// (the committer's wake-up and the hand-back saved), not for a turn of many,
// whose next requests are better read while the committer syncs.
void Engine::CommitPending() {
    _commitPosted = false;
    if (_pending.empty()) return;
    std::optional<std::string> error;
    const std::uint64_t last = _pending.back().seq;
    if (_pending.size() == 1 && _committer->CommitIfIdle(_pending, error)) {
        _pending.clear();
        OnCommitted(last, error);
    } else {
        _committer->Submit(std::move(_pending));
        _pending.clear();
    }
    MaybeCheckpoint(); // queued after the writes it holds
}

void Engine::MaybeCheckpoint() {
    // The log must reach both limits, which keeps the cost of dumping a large tree in proportion
    // to the data written. With checkpointBytes at 8 MiB and a last snapshot of 10 MiB, the next
    // one waits for 20 MiB of log; with a snapshot of 1 MiB, the 8 MiB decide.
    if (_logBytes < _options.checkpointBytes || _logBytes < 2 * _snapshotBytes) return;
    std::string tree = _tree.Root().dump();
    _snapshotBytes = tree.size();
    _logBytes = 0;
    _committer->SubmitCheckpoint(_appliedSeq, std::move(tree));
}

void Engine::After(std::function<void(bool)> fn) {
    if (_failed) {
        fn(false);
        return;
    }
    // Equal numbers are not enough: while OnCommitted is still releasing functions, one of them
    // may call After, and the new function must queue behind those still waiting.
    if (_durableSeq == _appliedSeq && _waiting.empty()) {
        fn(true);
        return;
    }
    _waiting.push_back({_appliedSeq, std::move(fn)});
}

void Engine::OnCommitted(std::uint64_t seq, const std::optional<std::string>& error) {
    if (error) {
        if (!_failed) Log("database: commit failed, refusing further requests: " + *error);
        _failed = true;
        while (!_waiting.empty()) {
            auto fn = std::move(_waiting.front().fn);
            _waiting.pop_front();
            fn(false);
        }
        return;
    }
    _lightLoad = seq <= _durableSeq + 1;
    if (seq > _durableSeq) _durableSeq = seq;
    while (!_waiting.empty() && _waiting.front().seq <= _durableSeq) {
        auto fn = std::move(_waiting.front().fn);
        _waiting.pop_front();
        fn(true);
    }
}

} // namespace backend::database

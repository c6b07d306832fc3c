/*
 * Passes log messages to the sinks in one shared list guarded by a mutex. The level helpers go
 * through Debug::Write, which copies the list under the lock and calls the sinks after releasing
 * it. Filtering by level and guarding stored lines are therefore left to each sink.
 */
#include "engine/log/Debug.h"

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {
std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}
// Built on first call, so static initialisers elsewhere can already add sinks. Hold SinkMutex()
// while using the reference.
std::vector<std::shared_ptr<LogSink>>& Sinks() {
    static std::vector<std::shared_ptr<LogSink>> sinks;
    return sinks;
}
} // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

void StderrLogSink::Write(LogLevel level, std::string_view line) {
    if (level < _minimum) return;
    // The explicit length is needed because a string_view need not end in a null character.
    std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(line.size()), line.data());
}

FileLogSink::FileLogSink(const std::string& path) : _file(std::fopen(path.c_str(), "a")) {}
FileLogSink::~FileLogSink() {
    if (_file) std::fclose(_file);
}
void FileLogSink::Write(LogLevel level, std::string_view line) {
    if (!_file) return;
    std::fprintf(_file, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(line.size()), line.data());
    // Flushed per line, so earlier lines survive if the process crashes.
    std::fflush(_file);
}

void MemoryLogSink::Write(LogLevel level, std::string_view line) {
    std::lock_guard lock(_mutex);
    _lines.push_back({level, std::string(line)});
}
std::vector<MemoryLogSink::Line> MemoryLogSink::Lines() const {
    std::lock_guard lock(_mutex);
    return _lines;
}
std::vector<MemoryLogSink::Line> MemoryLogSink::TakeNew() {
    std::lock_guard lock(_mutex);
    // With five lines and _taken at 3, this copies the last two; they also stay stored for Lines()
    // and Count().
    std::vector<Line> out(_lines.begin() + static_cast<std::ptrdiff_t>(_taken), _lines.end());
    _taken = _lines.size();
    return out;
}
bool MemoryLogSink::Contains(std::string_view text) const { return Count(text) > 0; }
std::size_t MemoryLogSink::Count(std::string_view text) const {
    std::lock_guard lock(_mutex);
    // Matches whole lines only, not substrings.
    return static_cast<std::size_t>(std::count_if(_lines.begin(), _lines.end(), [&](const Line& l) { return l.Text == text; }));
}
void MemoryLogSink::Clear() {
    std::lock_guard lock(_mutex);
    _lines.clear();
    // Reset with the lines, or TakeNew() would start past the end.
    _taken = 0;
}

void Debug::Log(std::string_view message) { Write(LogLevel::Info, message); }
void Debug::LogWarning(std::string_view message) { Write(LogLevel::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogLevel::Error, message); }

bool Debug::Wants(LogLevel level) {
    std::lock_guard lock(SinkMutex());
    // Accepts runs under the non-recursive lock, so it must not call back into Debug.
    return std::any_of(Sinks().begin(), Sinks().end(), [level](const auto& sink) { return sink->Accepts(level); });
}

void Debug::Write(LogLevel level, std::string_view message) {
    std::vector<std::shared_ptr<LogSink>> sinks;
    {
        std::lock_guard lock(SinkMutex());
        // The copied pointers keep a sink alive if another thread removes it meanwhile, and let a
        // sink's Write log or change the list without deadlock.
        sinks = Sinks();
    }
    for (auto& sink : sinks) sink->Write(level, message);
}

void Debug::AddSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(SinkMutex());
    Sinks().push_back(std::move(sink));
}
void Debug::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(SinkMutex());
    std::erase(Sinks(), sink);
}
void Debug::RemoveAllSinks() {
    std::lock_guard lock(SinkMutex());
    Sinks().clear();
}

} // namespace engine

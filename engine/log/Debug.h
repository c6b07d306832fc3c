#pragma once
// The debug log: information, warning and error lines written to sinks
// (stderr, a file, an in-memory sink that tests and the automation driver read).
// Passwords, keys and tokens are never written.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view line) = 0;
    // Whether lines of that level are kept rather than dropped.
    virtual bool Accepts(LogLevel) const { return true; }
};

class StderrLogSink : public LogSink {
public:
    explicit StderrLogSink(LogLevel minimum = LogLevel::Info) : _minimum(minimum) {}
    void Write(LogLevel level, std::string_view line) override;
    bool Accepts(LogLevel level) const override { return level >= _minimum; }

private:
    LogLevel _minimum;
};

class FileLogSink : public LogSink {
public:
    explicit FileLogSink(const std::string& path);
    ~FileLogSink() override;
    void Write(LogLevel level, std::string_view line) override;
    bool IsOpen() const { return _file != nullptr; }

private:
    std::FILE* _file = nullptr;
};

// Keeps every line; TakeNew() returns the lines written since the last call.
class MemoryLogSink : public LogSink {
public:
    struct Line {
        LogLevel Level;
        std::string Text;
    };
    void Write(LogLevel level, std::string_view line) override;
    std::vector<Line> Lines() const;
    std::vector<Line> TakeNew();
    bool Contains(std::string_view text) const;
    std::size_t Count(std::string_view text) const;
    void Clear();

private:
    mutable std::mutex _mutex;
    std::vector<Line> _lines;
    std::size_t _taken = 0;
};

class Debug {
public:
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void Write(LogLevel level, std::string_view message);
    // Whether any sink keeps lines of that level.
    static bool Wants(LogLevel level);

    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    static void RemoveAllSinks();
};

const char* LogLevelName(LogLevel level);

} // namespace engine

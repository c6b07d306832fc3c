#pragma once
// A small persistent store of text values by key ("Current Path", ...),
// kept as a JSON object in a file of the private data folder. Every change is
// written at once (atomically, owner-only). A file that does not read as such
// an object is moved aside as "<file>.unreadable" and reported in the log, and
// the store starts empty.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/tasks/Status.h"

namespace platform {

class SettingsStore {
public:
    static constexpr std::string_view kFileName = "settings.json";

    // The store in the private data folder of the current data directory.
    static SettingsStore& Default();

    explicit SettingsStore(std::string filePath);

    std::optional<std::string> Get(std::string_view key) const;
    // The value, or `fallback` when the key has none.
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    bool HasKey(std::string_view key) const { return Get(key).has_value(); }
    // The status of writing the file; a value that could not be written is
    // kept for this run all the same.
    engine::Status SetString(std::string_view key, std::string_view value);
    engine::Status DeleteKey(std::string_view key);
    const std::string& FilePath() const { return _path; }

private:
    void Load();
    engine::Status Save() const;

    std::string _path;
    std::map<std::string, std::string, std::less<>> _values;
};

} // namespace platform

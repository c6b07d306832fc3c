#pragma once
// The settings file (config/dunmarel.json by default): every configured value
// of the app. A malformed file or a wrong value raises SettingsError with a
// message naming the file, the line and the key.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

struct SettingsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class AppSettings {
public:
    using Json = nlohmann::ordered_json;

    // A file may name a base file to start from ("Extends": "dunmarel.json",
    // relative to itself); its own sections are merged over the base's.
    static AppSettings Load(const std::string& path);
    static AppSettings FromText(std::string text, std::string fileName);

    const std::string& FilePath() const { return _path; }
    const Json& Root() const { return _root; }
    // The object under key; an empty object when absent; SettingsError when not an object.
    const Json& Section(std::string_view key) const;
    // An error naming this file, the line where key first appears, and the key.
    SettingsError ErrorAt(std::string_view key, const std::string& what) const;
    // Replaces (or adds) a top-level section, e.g. the service addresses of
    // the backend this run talks to.
    void SetSection(std::string_view key, Json value) { _root[std::string(key)] = std::move(value); }
    // A directory next to which relative file names in the settings resolve.
    std::string BaseDirectory() const;

private:
    static AppSettings Load(const std::string& path, int depth);
    struct Source {
        std::string path;
        std::string text;
    };
    std::string _path;
    std::string _text;
    std::vector<Source> _bases; // the files this one extends, nearest first
    Json _root;
};

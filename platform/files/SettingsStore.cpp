/*
 * Keeps text settings in a map that mirrors a JSON file. The constructor loads the file, lookups
 * read only the map, and a change updates the map first and then rewrites the whole file through
 * Save. Default hands out one shared store, tied to the current run and data directory.
 */
#include "platform/files/SettingsStore.h"

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "platform/files/Files.h"
#include "platform/files/Paths.h"

namespace platform {

SettingsStore& SettingsStore::Default() {
    // Replaced when the run resets or the path changes, so a reference from an earlier call must
    // not be kept across either.
    static std::unique_ptr<SettingsStore> store;
    // The store belongs to one run: the next run reads the file afresh.
    static bool resetRegistered = [] {
        engine::Scene::AddRunResetHook([] { store.reset(); });
        return true;
    }();
    (void)resetRegistered;
    std::string path = Paths::Join(Paths::PrivateDataFolder(), kFileName);
    if (!store || store->FilePath() != path) store = std::make_unique<SettingsStore>(path);
    return *store;
}

SettingsStore::SettingsStore(std::string filePath) : _path(std::move(filePath)) { Load(); }

void SettingsStore::Load() {
    auto content = Files::ReadFile(_path);
    if (!content.Ok()) {
        engine::Debug::LogError("[SettingsStore] " + content.Status.Message);
        return;
    }
    if (!content.Exists) return;
    // With exceptions switched off, broken JSON comes back as a discarded value. That is not an
    // object, so the check below catches it together with valid JSON of another kind, such as an
    // array.
    auto json = nlohmann::json::parse(content.Bytes.begin(), content.Bytes.end(), nullptr, false);
    if (!json.is_object()) {
        // Moving the file out of the way keeps its content from being overwritten by the next
        // Save.
        std::string aside = _path + ".unreadable";
        if (auto moved = Files::MoveFile(_path, aside); !moved.Ok())
            engine::Debug::LogError("[SettingsStore] " + _path + " is not a settings file and stays where it is (" + moved.Message +
                                    "); the settings start empty");
        else
            engine::Debug::LogError("[SettingsStore] " + _path + " is not a settings file; it was moved to " + aside +
                                    " and the settings start empty");
        return;
    }
    for (auto& [key, value] : json.items()) {
        // Only texts enter the map, and Save writes nothing but the map, so an ignored setting is
        // absent from the file after the next change.
        if (value.is_string()) _values[key] = value.get<std::string>();
        else engine::Debug::LogWarning("[SettingsStore] The setting \"" + key + "\" in " + _path + " is not a text; ignored");
    }
}

// Writes the complete map each time; the caller gets the status, and a failure is logged here as
// well.
engine::Status SettingsStore::Save() const {
    nlohmann::json json = nlohmann::json::object();
    for (auto& [key, value] : _values) json[key] = value;
    // Invalid UTF-8 is written replaced rather than aborting the write.
    auto status = Files::WriteFile(_path, json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace),
                                   FileAccess::OwnerOnly);
    if (!status.Ok()) engine::Debug::LogError("[SettingsStore] " + status.Message);
    return status;
}

std::optional<std::string> SettingsStore::Get(std::string_view key) const {
    // The map's transparent comparator lets a string_view be looked up without building a string.
    auto it = _values.find(key);
    if (it == _values.end()) return std::nullopt;
    return it->second;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view fallback) const {
    auto it = _values.find(key);
    return it == _values.end() ? std::string(fallback) : it->second;
}

engine::Status SettingsStore::SetString(std::string_view key, std::string_view value) {
    auto it = _values.find(key);
    // Setting the value already held returns early and causes no disk write.
    if (it != _values.end() && it->second == value) return engine::Status::Success();
    _values[std::string(key)] = std::string(value);
    return Save();
}

engine::Status SettingsStore::DeleteKey(std::string_view key) {
    auto it = _values.find(key);
    // Deleting an absent key counts as success and leaves the file alone.
    if (it == _values.end()) return engine::Status::Success();
    _values.erase(it);
    return Save();
}

} // namespace platform

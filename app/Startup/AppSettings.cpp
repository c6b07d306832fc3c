/*
 * Reads a JSON settings file, lays it over the files it extends and reports mistakes with file,
 * line and key. Load recurses along the "Extends" chain, and FromText parses each file on its own.
 * The raw texts are kept beside the merged tree because the tree holds no line numbers: ErrorAt
 * searches them again to find where a key is written.
 */
#include "app/Startup/AppSettings.h"

#include <algorithm>
#include <filesystem>

#include "platform/files/Files.h"

namespace {

int LineOfOffset(const std::string& text, std::size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The last key that starts before offset: the key whose value is broken.
std::string KeyBefore(const std::string& text, std::size_t offset) {
    // In {"a": x} with offset 6, the colon is at 4 and the quotes at 3 and 1, which gives a. A
    // colon with no quote before it, as within an address, is passed over and the search goes on
    // to the left.
    offset = std::min(offset, text.size());
    std::size_t colon = text.rfind(':', offset);
    while (colon != std::string::npos) {
        std::size_t close = text.find_last_not_of(" \t\r\n", colon == 0 ? 0 : colon - 1);
        if (close != std::string::npos && text[close] == '"') {
            std::size_t open = text.rfind('"', close == 0 ? 0 : close - 1);
            if (open != std::string::npos) return text.substr(open + 1, close - open - 1);
        }
        if (colon == 0) break;
        colon = text.rfind(':', colon - 1);
    }
    return "";
}

} // namespace

AppSettings AppSettings::Load(const std::string& path) { return Load(path, 0); }

AppSettings AppSettings::Load(const std::string& path, int depth) {
    auto file = platform::Files::ReadFile(path);
    if (!file.Ok() || !file.Exists) throw SettingsError(path + ": cannot be read");
    AppSettings settings = FromText(file.Text(), path);
    auto extends = settings._root.find("Extends");
    if (extends == settings._root.end()) return settings;
    if (!extends->is_string()) throw settings.ErrorAt("Extends", "must name a settings file");
    // The first file has depth 0, so up to four files can follow it; a file that extends itself
    // also ends here.
    if (depth >= 4) throw settings.ErrorAt("Extends", "extends too many files in a row");
    // A relative name counts from the directory of the file that writes it, not from the working
    // directory; an absolute one replaces that directory.
    auto basePath = std::filesystem::path(settings.BaseDirectory()) / extends->get<std::string>();
    AppSettings base = Load(basePath.string(), depth + 1);
    settings._root.erase("Extends");
    Json merged = base._root;
    // Objects merge key by key, with this file winning: {"A":{"x":1,"y":2}} under {"A":{"y":3}}
    // gives x 1 and y 3. Arrays are replaced whole, and a null removes the inherited key.
    merged.merge_patch(settings._root);
    settings._root = std::move(merged);
    // Nearest file first, the order in which ErrorAt must search to name the file whose value won.
    settings._bases.push_back({base._path, base._text});
    for (auto& further : base._bases) settings._bases.push_back(further);
    return settings;
}

AppSettings AppSettings::FromText(std::string text, std::string fileName) {
    AppSettings settings;
    settings._path = std::move(fileName);
    settings._text = std::move(text);
    try {
        settings._root = Json::parse(settings._text);
    } catch (const nlohmann::json::parse_error& e) {
        // The parser counts bytes from 1, the text from 0; a byte of 0 stays 0 instead of wrapping
        // round.
        std::size_t offset = e.byte > 0 ? e.byte - 1 : 0;
        std::string key = KeyBefore(settings._text, offset);
        throw SettingsError(settings._path + ":" + std::to_string(LineOfOffset(settings._text, offset)) + ": key \"" + key +
                            "\": malformed JSON (" + e.what() + ")");
    }
    if (!settings._root.is_object()) throw SettingsError(settings._path + ":1: key \"\": the settings must be a JSON object");
    return settings;
}

const AppSettings::Json& AppSettings::Section(std::string_view key) const {
    // Static, because a reference is returned and has to outlive the call.
    static const Json empty = Json::object();
    auto it = _root.find(key);
    if (it == _root.end()) return empty;
    if (!it->is_object()) throw ErrorAt(key, "must be an object");
    return *it;
}

SettingsError AppSettings::ErrorAt(std::string_view key, const std::string& what) const {
    // The file that writes the key: this one first, then the files it extends.
    std::string quoted = "\"" + std::string(key) + "\"";
    const std::string* path = &_path;
    std::size_t at = _text.find(quoted);
    int line = at == std::string::npos ? 1 : LineOfOffset(_text, at);
    for (std::size_t i = 0; at == std::string::npos && i < _bases.size(); ++i) {
        at = _bases[i].text.find(quoted);
        if (at != std::string::npos) {
            path = &_bases[i].path;
            line = LineOfOffset(_bases[i].text, at);
        }
    }
    return SettingsError(*path + ":" + std::to_string(line) + ": key \"" + std::string(key) + "\": " + what);
}

std::string AppSettings::BaseDirectory() const {
    auto parent = std::filesystem::path(_path).parent_path();
    return parent.empty() ? "." : parent.string();
}

/*
 * Chooses the font files to draw with. ResolveFonts takes the theme's files, or the engine's
 * measuring fonts where the theme names none, and ResolveFontFile replaces an unreadable one with
 * the other weight or a font found in the folders. Files are tested by reading from them, and each
 * distinct fallback message is logged once per process.
 */
#include "render/Theme.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "engine/log/Debug.h"
#include "engine/text/TextMeasure.h"

namespace render {

namespace {

// Reading one byte also rules out directories and empty files, which opening alone may not.
bool Readable(const std::string& path) {
    if (path.empty()) return false;
    std::ifstream file(path, std::ios::binary);
    char first = 0;
    return file && file.read(&first, 1);
}

bool IsFontFile(const std::filesystem::path& path) {
    auto ext = path.extension().string();
    // The cast to unsigned char matters because tolower is undefined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".ttf" || ext == ".otf";
}

// The first font file of a folder tree in name order, so the choice is stable.
std::string FirstFontIn(const std::string& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> found;
    // With the error code a missing folder yields no fonts instead of an exception, and an error
    // midway ends the walk with what was found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && IsFontFile(it->path())) found.push_back(it->path());
    }
    // Plain Latin sans faces first, then any regular face, then the rest; by name within each.
    auto rank = [](const std::filesystem::path& p) {
        std::string name = p.filename().string();
        // The dot ending each prefix keeps variants out: DejaVuSans.ttf ranks 0, but
        // DejaVuSans-Bold.ttf ranks 2.
        if (name.starts_with("NotoSans-Regular.") || name.starts_with("DejaVuSans.") || name.starts_with("LiberationSans-Regular.")) return 0;
        return name.find("-Regular.") != std::string::npos ? 1 : 2;
    };
    std::sort(found.begin(), found.end(), [&](const auto& a, const auto& b) { return std::pair(rank(a), a) < std::pair(rank(b), b); });
    for (const auto& p : found)
        if (Readable(p.string())) return p.string();
    return {};
}

void LogOnce(const std::string& message) {
    static std::mutex mutex;
    static std::set<std::string> said;
    std::lock_guard lock(mutex);
    if (said.insert(message).second) engine::Debug::LogError(message);
}

} // namespace

std::string ResolveFontFile(const std::string& wanted, const std::vector<std::string>& others, const std::vector<std::string>& folders) {
    if (Readable(wanted)) return wanted;
    for (const auto& other : others) {
        if (!Readable(other)) continue;
        LogOnce("Font file missing or unreadable: " + wanted + " (drawing with " + other + ")");
        return other;
    }
    // Folders are tried in order, so a low-ranked font in an earlier folder wins over a better one
    // in a later folder.
    for (const auto& folder : folders) {
        std::string found = FirstFontIn(folder);
        if (found.empty()) continue;
        LogOnce("Font file missing or unreadable: " + wanted + " (drawing with " + found + ")");
        return found;
    }
    LogOnce("No font file found for " + wanted + "; texts are not drawn");
    return {};
}

FontFiles ResolveFonts(const Theme& theme) {
    std::string regular = theme.regularFont.empty() ? engine::text::FontFile(false) : theme.regularFont;
    std::string bold = theme.boldFont.empty() ? engine::text::FontFile(true) : theme.boldFont;
    FontFiles files;
    // Each weight falls back on the other before any folder is searched, so a missing bold file
    // means bold text in the regular face.
    files.regular = ResolveFontFile(regular, {bold}, theme.fontFolders);
    files.bold = ResolveFontFile(bold, {regular}, theme.fontFolders);
    // Order is kept, since the text cache asks the symbol fonts in this order.
    for (const auto& symbols : theme.symbolFonts)
        if (Readable(symbols)) files.symbols.push_back(symbols);
    return files;
}

} // namespace render

/*
 * Turns a typed path into an absolute one, reads that folder once into sorted name lists, and
 * finds an existing folder to start from. ListFolder and NearestFolder both pass their input
 * through ResolvePath first, which in turn leans on HomeFolder for "~" and for an empty base. File
 * names are compared through an ASCII lower-casing shared by the filter and the sort order. File
 * system errors are taken as error codes, and ListFolder hands them back in the listing's status.
 */
#include "platform/files/FolderListing.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/host/SystemError.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Changes only A to Z, whatever the locale, so the bytes of a UTF-8 sequence pass through
// untouched.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Lower(c);
    return out;
}

bool EndsWith(std::string_view text, std::string_view end) {
    // The size test must come first: with a shorter text the subtraction would wrap and substr
    // would throw.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Case-insensitive, and by bytes where two names differ only in case, so the order is total.
bool NameBefore(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char x = Lower(a[i]), y = Lower(b[i]);
        // Compared unsigned, so bytes from 0x80 up sort after ASCII even where char is signed.
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// Spellings that name the same kind of file.
const std::vector<std::vector<std::string>>& Synonyms() {
    static const std::vector<std::vector<std::string>> synonyms = {{".jpg", ".jpeg"}, {".tif", ".tiff"}};
    return synonyms;
}

} // namespace

FileFilter::FileFilter(std::string_view extension) {
    std::string wanted = Lowercase(extension);
    // An empty _extensions is what makes Matches accept every name, so "." filters nothing either.
    if (wanted.empty() || wanted == ".") return;
    if (wanted.front() != '.') wanted.insert(wanted.begin(), '.');
    // The extension asked for goes first and its synonyms follow: "JPEG" gives ".jpeg", ".jpg",
    // which Describe shows as ".jpeg or .jpg".
    _extensions.push_back(wanted);
    for (const auto& group : Synonyms()) {
        if (std::find(group.begin(), group.end(), wanted) == group.end()) continue;
        for (const auto& other : group)
            if (other != wanted) _extensions.push_back(other);
    }
}

bool FileFilter::Matches(std::string_view fileName) const {
    if (_extensions.empty()) return true;
    std::string name = Lowercase(fileName);
    for (const auto& extension : _extensions) {
        // ".jpg" alone is a hidden file with no extension, not a picture.
        if (name.size() > extension.size() && EndsWith(name, extension)) return true;
    }
    return false;
}

std::string FileFilter::Describe() const {
    if (_extensions.empty()) return "any file";
    std::string text;
    for (std::size_t i = 0; i < _extensions.size(); ++i) {
        if (i > 0) text += i + 1 == _extensions.size() ? " or " : ", ";
        text += _extensions[i];
    }
    return text;
}

FolderListing ListFolder(const std::string& folder, const FileFilter& filter) {
    FolderListing listing;
    listing.Folder = ResolvePath(folder, HomeFolder());
    std::error_code error;
    fs::directory_iterator it(listing.Folder, fs::directory_options::skip_permission_denied, error);
    if (error) {
        listing.Status = engine::Status::Error(CodeOfErrno(error.value()), "Cannot open " + listing.Folder + ": " + error.message());
        return listing;
    }
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        const fs::directory_entry& entry = *it;
        std::string name = entry.path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        // Kept apart from error, so an entry whose type cannot be read is skipped without ending
        // the listing.
        std::error_code kind;
        // Follows links; the entry's cached type answers without a stat for plain entries.
        if (entry.is_directory(kind)) listing.Folders.push_back(std::move(name));
        else if (!kind && entry.is_regular_file(kind) && filter.Matches(name)) listing.Files.push_back(std::move(name));
    }
    // A failure midway keeps the names read so far; they are still sorted and returned beside the
    // error status.
    if (error) {
        listing.Status = engine::Status::Error(CodeOfErrno(error.value()), "Cannot list " + listing.Folder + ": " + error.message());
    }
    std::sort(listing.Folders.begin(), listing.Folders.end(), NameBefore);
    std::sort(listing.Files.begin(), listing.Files.end(), NameBefore);
    return listing;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    // A relative HOME is ignored like an unset one, since callers need an absolute start.
    return home && *home == '/' ? fs::path(home).lexically_normal().string() : std::string("/");
}

std::string ResolvePath(std::string_view typed, const std::string& base) {
    std::string text(typed);
    // Spaces around a typed or pasted path are not part of it.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) text.pop_back();
    std::size_t first = text.find_first_not_of(" \t\n");
    text = first == std::string::npos ? std::string() : text.substr(first);
    fs::path path;
    // The min keeps substr in range: "~" alone leaves an empty rest, "~/a" leaves "a". A name such
    // as "~bob" is taken as relative to base.
    if (text == "~" || text.rfind("~/", 0) == 0) path = fs::path(HomeFolder()) / text.substr(std::min<std::size_t>(2, text.size()));
    else if (!text.empty() && text.front() == '/') path = text;
    else path = fs::path(base.empty() ? HomeFolder() : base) / text;
    // Normalising can leave a trailing separator ("/a/b/.." becomes "/a/"), which the loop below
    // strips while keeping a lone "/".
    std::string out = path.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out.empty() ? std::string("/") : out;
}

std::string NearestFolder(const std::string& wanted, const std::string& fallback) {
    if (wanted.empty()) return fallback;
    fs::path place = ResolvePath(wanted, fallback);
    std::error_code error;
    while (true) {
        // An error here counts as "not a folder", so the walk goes on upwards.
        if (fs::is_directory(place, error)) return place.string();
        fs::path parent = place.parent_path();
        // The root is its own parent, which ends the loop.
        if (parent == place || parent.empty()) return fallback;
        place = parent;
    }
}

} // namespace platform

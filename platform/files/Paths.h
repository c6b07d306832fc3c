#pragma once
// Where the user's data lives: one data directory (set once at start from
// --data-dir; ~/.local/share/dunmarel by default), the private data folder
// inside it (owner-only) and, on this desktop, the external storage root,
// which is the data directory itself.

#include <string>
#include <string_view>

namespace platform {

class Paths {
public:
    // An empty text chooses the default. A relative path is made absolute.
    static void SetDataDirectory(std::string_view directory);
    // $HOME/.local/share/dunmarel (the account's home directory when HOME is unset).
    static std::string DefaultDataDirectory();
    static const std::string& DataDirectory();
    // DataDirectory() + "/private", created on demand with mode 0700 (and
    // narrowed to 0700 when it exists wider). A folder that cannot be made
    // is reported in the log once; the path is returned all the same.
    static std::string PrivateDataFolder();
    static std::string ExternalStorageRoot();
    // a + "/" + b, without doubling a separator.
    static std::string Join(std::string_view a, std::string_view b);
};

} // namespace platform

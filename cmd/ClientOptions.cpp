/*
 * Turns the command line into a ClientOptions and fills the gaps with defaults. The arguments are
 * read first, then checked against each other, and only then are an empty data directory and
 * settings path replaced, so the lookups on disk and in the environment happen just when they are
 * needed. A failure returns false with a message in error, and the options may then be partly
 * filled.
 */
#include "cmd/ClientOptions.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace cmd {

namespace {

// A variable that is set but empty counts as unset. With neither one usable, the directory is
// relative to the current one.
std::string DefaultDataDirectory() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/dunmarel";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/dunmarel";
    return ".dunmarel";
}

// The settings beside the program's source tree, wherever the build lives.
std::string DefaultSettingsPath(const char* argv0) {
    // The error_code overloads keep a failed lookup from throwing; if the link can't be resolved,
    // the program name is used instead.
    std::error_code ec;
    auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0, ec);
    // Climbs from the program's directory and takes the nearest match, stopping before the root.
    // For /src/build/cmd/dunmarel it tries /src/build/cmd, /src/build and then /src, each with
    // config/dunmarel.json below it.
    for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        auto candidate = dir / "config" / "dunmarel.json";
        if (std::filesystem::exists(candidate, ec)) return candidate.string();
    }
    // The source directory fixed at build time, for a program that was moved out of its tree.
    return std::string(DUNMAREL_SOURCE_DIR) + "/config/dunmarel.json";
}

} // namespace

const char* ClientUsage() {
    return "usage: dunmarel [--headless] [--script FILE|-] [--data-dir DIR] [--config FILE] [--backend URL] [--verbose]\n"
           "  --headless        run without a window (for automation and tests)\n"
           "  --script FILE     run the automation commands of FILE (- for standard input); needs --headless\n"
           "  --data-dir DIR    the user's data directory (default ~/.local/share/dunmarel)\n"
           "  --config FILE     another settings file (default config/dunmarel.json); one with a \"Firebase\"\n"
           "                    section talks to the hosted project it names\n"
           "  --backend URL     use a running dunmarel-backend instead of starting one inside this process\n"
           "  --verbose         write information lines of the debug log to standard error too\n";
}

bool ParseClientOptions(int argc, char** argv, ClientOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Takes the next argument and advances i, so the outer loop does not read it again as an
        // option. The word is taken as it is, even if it begins with dashes: "--script --headless"
        // makes "--headless" the script path.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (arg == "--headless") options.headless = true;
        else if (arg == "--help" || arg == "-h") options.help = true;
        else if (arg == "--verbose") options.verbose = true;
        else if (arg == "--script") {
            if (!value(options.scriptPath)) return false;
        } else if (arg == "--data-dir") {
            if (!value(options.dataDirectory)) return false;
        } else if (arg == "--config") {
            if (!value(options.settingsPath)) return false;
        } else if (arg == "--backend") {
            if (!value(options.backendUrl)) return false;

        } else {
            error = "unknown option " + std::string(arg);
            return false;
        }
    }
    // Checked after the loop so that the two options may come in either order.
    if (!options.scriptPath.empty() && !options.headless) {
        error = "--script needs --headless";
        return false;
    }
    if (options.dataDirectory.empty()) options.dataDirectory = DefaultDataDirectory();
    if (options.settingsPath.empty()) options.settingsPath = DefaultSettingsPath(argc > 0 ? argv[0] : "dunmarel");
    return true;
}

} // namespace cmd

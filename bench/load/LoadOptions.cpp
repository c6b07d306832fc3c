#include "bench/load/LoadOptions.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

namespace load {
namespace {

constexpr const char* kUsage =
    "usage: dunmarel-load [--customers N] [--rate PER_SECOND] [--kill-at SECONDS]\n"
    "                     [--threads N] [--backend PATH] [--data-dir DIR]\n";

std::optional<double> Number(const char* text) {
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || value < 0) return std::nullopt;
    return value;
}

} // namespace

std::optional<LoadOptions> ParseLoadOptions(int argc, char** argv, std::string defaultBackend) {
    LoadOptions options;
    options.backendProgram = std::move(defaultBackend);
    for (int i = 1; i < argc; ++i) {
        std::string_view name = argv[i];
        if (name == "--help" || name == "-h") {
            std::cout << kUsage;
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            std::cerr << name << " needs a value\n" << kUsage;
            return std::nullopt;
        }
        const char* value = argv[++i];
        std::optional<double> number = Number(value);
        if (name == "--backend") options.backendProgram = value;
        else if (name == "--data-dir") options.dataDir = value;
        else if (!number) {
            std::cerr << name << " needs a number, not " << value << "\n" << kUsage;
            return std::nullopt;
        } else if (name == "--customers" && *number >= 1) options.customers = static_cast<int>(*number);
        else if (name == "--rate" && *number > 0) options.arrivalsPerSecond = *number;
        else if (name == "--kill-at") options.killAtSeconds = *number;
        else if (name == "--threads" && *number >= 1) options.workerThreads = static_cast<int>(*number);
        else {
            std::cerr << "unknown or out-of-range option " << name << " " << value << "\n" << kUsage;
            return std::nullopt;
        }
    }
    return options;
}

} // namespace load

#pragma once
// The backend program in a process of its own (`dunmarel-backend serve` on
// an ephemeral port, in a directory of its own), for benchmarks whose
// figures must not include the server: its sockets and file limit, or its
// memory.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench_backend_support.h"

namespace benchsupport {

class BackendProgram {
public:
    // rules: the text of the rules file to serve with; empty for the shipped one.
    explicit BackendProgram(const std::string& rules = "") {
        std::string rulesFile;
        if (!rules.empty()) {
            rulesFile = (_dir.path() / "bench.rules.json").string();
            std::ofstream(rulesFile) << rules;
        }
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        const std::string program = std::string(DUNMAREL_BINARY_DIR) + "/cmd/dunmarel-backend";
        const std::string data = (_dir.path() / "data").string();
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            if (rulesFile.empty())
                ::execl(program.c_str(), program.c_str(), "serve", "--port", "0", "--data-dir", data.c_str(), nullptr);
            else
                ::execl(program.c_str(), program.c_str(), "serve", "--port", "0", "--data-dir", data.c_str(), "--rules",
                        rulesFile.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        const auto colon = line.rfind(':');
        if (line.rfind("listening on", 0) != 0 || colon == std::string::npos)
            throw std::runtime_error("the backend program did not start: " + line);
        _port = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
        _dataDir = data;
    }
    ~BackendProgram() {
        ::kill(_pid, SIGTERM);
        ::waitpid(_pid, nullptr, 0);
    }
    std::uint16_t Port() const { return _port; }
    const std::filesystem::path& DataDir() const { return _dataDir; }
    // The program's resident memory, from /proc.
    double RssMB() const {
        std::ifstream status("/proc/" + std::to_string(_pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
        return 0;
    }

private:
    TempDir _dir;
    pid_t _pid = -1;
    std::uint16_t _port = 0;
    std::filesystem::path _dataDir;
};

} // namespace benchsupport

#include "bench/load/BackendProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace load {
namespace {

// Written by the backend once it serves; removed when it stops (not when it is killed).
constexpr const char* kServerFile = "admin-server.json";
constexpr const char* kSecretFile = "admin-secret";

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WaitForExit(pid_t pid, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

BackendProcess::BackendProcess(std::string program, std::filesystem::path dataDir)
    : _program(std::move(program)), _dataDir(std::move(dataDir)) {}

BackendProcess::~BackendProcess() {
    try {
        Stop();
    } catch (...) {
    }
}

void BackendProcess::Start() {
    if (_pid > 0) return;
    std::filesystem::create_directories(_dataDir);
    std::filesystem::remove(_dataDir / kServerFile);
    std::vector<std::string> args = {_program, "serve", "--data-dir", _dataDir.string(), "--port", std::to_string(_port)};
    const std::string log = LogFile().string();
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start the backend");
    if (pid == 0) {
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    _pid = pid;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            throw std::runtime_error("the backend ended at start; see " + log);
        }
        auto server = nlohmann::json::parse(ReadAll(_dataDir / kServerFile), nullptr, false);
        if (server.is_object() && server.contains("url")) {
            _url = server["url"].get<std::string>();
            _port = std::stoi(_url.substr(_url.rfind(':') + 1));
            _adminSecret = ReadAll(_dataDir / kSecretFile);
            while (!_adminSecret.empty() && std::isspace(static_cast<unsigned char>(_adminSecret.back())))
                _adminSecret.pop_back();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Kill();
    throw std::runtime_error("the backend did not start within a minute; see " + log);
}

long BackendProcess::PeakMemoryKiB() const {
    if (_pid <= 0) return 0;
    std::istringstream status(ReadAll("/proc/" + std::to_string(_pid) + "/status"));
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

double BackendProcess::CpuSeconds() const {
    if (_pid <= 0) return 0;
    std::string stat = ReadAll("/proc/" + std::to_string(_pid) + "/stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index)
        if (index == 14 || index == 15) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void BackendProcess::Kill() {
    if (_pid <= 0) return;
    kill(_pid, SIGKILL);
    WaitForExit(_pid, std::chrono::seconds(30));
    _pid = -1;
}

void BackendProcess::Stop() {
    if (_pid <= 0) return;
    kill(_pid, SIGTERM);
    if (!WaitForExit(_pid, std::chrono::seconds(60))) Kill();
    _pid = -1;
}

} // namespace load

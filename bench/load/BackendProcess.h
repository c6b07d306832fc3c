#pragma once
// The backend under load as a program of its own: started on a data
// directory, killed with SIGKILL in the middle of a run and started again on
// the same directory and port, stopped at the end. Its output goes to
// backend.log beside the data directory.

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace load {

class BackendProcess {
public:
    BackendProcess(std::string program, std::filesystem::path dataDir);
    ~BackendProcess(); // stops it when it still runs

    // Starts it and waits until it serves; throws std::runtime_error when it
    // does not within a minute. The first start picks a free port, a restart
    // takes the same one.
    void Start();
    // SIGKILL, and waits for it to be gone.
    void Kill();
    // SIGTERM, and waits for it to end.
    void Stop();

    // Peak resident memory (KiB) and CPU seconds used so far, from /proc;
    // 0 when it does not run.
    long PeakMemoryKiB() const;
    double CpuSeconds() const;

    const std::string& Url() const { return _url; }
    // The data directory's admin secret (the shop's credential).
    const std::string& AdminSecret() const { return _adminSecret; }
    std::filesystem::path LogFile() const { return _dataDir.parent_path() / "backend.log"; }

private:
    std::string _program;
    std::filesystem::path _dataDir;
    pid_t _pid = -1;
    int _port = 0;
    std::string _url;
    std::string _adminSecret;
};

} // namespace load

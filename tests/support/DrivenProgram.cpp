/*
 * Starts a child program with one pipe into its standard input and another carrying both its
 * standard output and error back. Send feeds the first pipe; ReadUntil and Finish draw from the
 * second through ReadSome, which gathers the text in _output. The descriptors and _pid turn to -1
 * once closed or reaped, and the later calls and the destructor go by that. After Finish, Send
 * does nothing, while ReadUntil can still search the text already gathered.
 */
#include "tests/support/DrivenProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Stops at 0 because poll takes a negative timeout as a wait without end.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

DrivenProgram::DrivenProgram(std::vector<std::string> arguments) {
    if (arguments.empty()) throw std::invalid_argument("a driven program needs its path");
    int in[2];
    int out[2];
    // Close-on-exec drops the child's spare pipe ends at execv; were it to keep in[1], it would
    // not see its input end. The copies dup2 makes lack the flag and stay open.
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the program's input");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error("no pipe for the program's output");
    }
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    _pid = ::fork();
    if (_pid == 0) {
        // A test that dies takes the program with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would come, so the changed
        // parent id is checked as well.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (_pid < 0) {
        ::close(in[1]);
        ::close(out[0]);
        throw std::runtime_error("the program could not be started");
    }
    _input = in[1];
    _outputFd = out[0];
    // A program that has ended must not take the test down with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
}

DrivenProgram::~DrivenProgram() {
    if (_input >= 0) ::close(_input);
    if (_pid > 0) {
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
    }
    if (_outputFd >= 0) ::close(_outputFd);
}

void DrivenProgram::Send(const std::string& lines) {
    if (_input < 0) return;
    std::size_t written = 0;
    while (written < lines.size()) {
        const auto n = ::write(_input, lines.data() + written, lines.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // it has ended; ReadUntil tells
        written += static_cast<std::size_t>(n);
    }
}

// True means more may still come, even after a timeout or an interrupted call, so callers check
// the deadline themselves. False means the output has ended or failed.
bool DrivenProgram::ReadSome(int timeoutMs) {
    if (_outputFd < 0) return false;
    pollfd ready{_outputFd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, timeoutMs);
    if (polled <= 0) return polled == 0 || errno == EINTR;
    char buffer[8192];
    const auto n = ::read(_outputFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) {
        ::close(_outputFd);
        _outputFd = -1;
        return false;
    }
    _output.append(buffer, static_cast<std::size_t>(n));
    return true;
}

bool DrivenProgram::ReadUntil(const std::string& text, double seconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    for (;;) {
        if (auto at = _output.find(text, _searchFrom); at != std::string::npos) {
            // With "ready\nready\n" gathered, a first search for "ready" leaves this at 5, and a
            // second matches at 6 and leaves 11. A miss leaves it unmoved, so text split across
            // two reads is still found.
            _searchFrom = at + text.size();
            return true;
        }
        if (Clock::now() >= deadline || !ReadSome(MillisecondsLeft(deadline))) return false;
    }
}

int DrivenProgram::Finish(double seconds) {
    if (_input >= 0) {
        ::close(_input);
        _input = -1;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    // Reading on until the output ends keeps the program from blocking on a full pipe before it
    // can exit.
    while (ReadSome(MillisecondsLeft(deadline)) && Clock::now() < deadline) {
    }
    if (_pid <= 0) return -1;
    int status = 0;
    while (::waitpid(_pid, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, &status, 0);
            _pid = -1;
            return -1;
        }
        ::usleep(10000);
    }
    // The pid is reaped and may be reused, so the destructor must not signal it.
    _pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testsupport

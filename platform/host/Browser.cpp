/*
 * Checks web addresses, records them and passes them to a replaceable opener. Open validates
 * first, then remembers and logs the address, and only then calls the opener held in the per-run
 * state. OpenWithDesktopOpener has the signature of an opener, repeats the check for direct
 * callers and starts a separate process.
 */
#include "platform/host/Browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <thread>

#include "engine/core/RunLocal.h"
#include "engine/log/Debug.h"
#include "platform/host/SystemError.h"

// POSIX leaves this declaration to the program; it is passed on so the child inherits the
// environment.
extern char** environ;

namespace platform {

namespace {

struct BrowserState {
    Browser::Opener opener;
    std::string lastOpened;
};

BrowserState& State() {
    static engine::RunLocal<BrowserState> state;
    return state.Get();
}

// Only `text` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

} // namespace

void Browser::SetOpener(Opener opener) { State().opener = std::move(opener); }

bool Browser::IsWebAddress(std::string_view address) {
    std::size_t scheme = StartsWithNoCase(address, "https://") ? 8 : StartsWithNoCase(address, "http://") ? 7 : 0;
    if (scheme == 0 || address.size() == scheme) return false;
    // Read as unsigned so that bytes from 0x80 up do not turn negative and fail the blank test.
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

engine::Status Browser::Open(const std::string& address) {
    if (!IsWebAddress(address)) {
        engine::Debug::LogWarning("[Browser] Refused to open \"" + address + "\": only http and https addresses are opened");
        return engine::Status::Error(engine::StatusCode::InvalidData, "not an http or https address: " + address);
    }
    auto& state = State();
    // Recorded before the opener runs, so LastOpened names the address even if opening it fails.
    state.lastOpened = address;
    engine::Debug::Log("[Browser] Opening " + address);
    if (!state.opener) return engine::Status::Success();
    auto status = state.opener(address);
    if (!status.Ok()) engine::Debug::LogWarning("[Browser] " + status.Message);
    return status;
}

std::string Browser::LastOpened() { return State().lastOpened; }

engine::Status Browser::OpenWithDesktopOpener(const std::string& address) {
    if (!IsWebAddress(address))
        return engine::Status::Error(engine::StatusCode::InvalidData, "not an http or https address: " + address);
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t child = 0;
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (int error = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ); error != 0)
        return SystemError("cannot start", program, error);
    // The opener returns once it has handed the address on; reaping it off the
    // frame loop keeps the loop from waiting and leaves no zombie behind.
    std::thread([child] {
        int status = 0;
        // Waits again when a signal interrupts the call; stopping there would leave the child
        // unreaped.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // Success means only that the program was started; its exit status is not looked at.
    return engine::Status::Success();
}

} // namespace platform

#pragma once
// Opening a web address in the device's browser. Only http and https
// addresses are opened; anything else is refused and logged. Every address
// opened is logged ("[Browser] Opening ...") and remembered, so a headless
// run, which has no browser, can still tell what would have been shown.

#include <functional>
#include <string>
#include <string_view>

#include "engine/tasks/Status.h"

namespace platform {

class Browser {
public:
    // Shows an address that has been checked. Headless there is none.
    using Opener = std::function<engine::Status(const std::string& address)>;

    // An empty opener goes back to recording only. The opener belongs to the run.
    static void SetOpener(Opener opener);
    // InvalidData for an address that is not a plain http or https address;
    // else what the opener reports.
    static engine::Status Open(const std::string& address);
    // The last address Open accepted; empty when none.
    static std::string LastOpened();

    // "http://" or "https://" (any case), something after it, and no blanks
    // or control characters anywhere.
    static bool IsWebAddress(std::string_view address);
    // The desktop's opener (xdg-open), started directly with the address as
    // its one argument: no shell reads the address.
    static engine::Status OpenWithDesktopOpener(const std::string& address);
};

} // namespace platform

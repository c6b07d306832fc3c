#pragma once
// The host's message box with one button. The platform has no dialog of its
// own yet: until a presenter is set, the box is written to the log as a
// warning ("[Message box] title: text [button]"). The window or a test may
// set the presenter that shows it.

#include <functional>
#include <string>

namespace platform {

class MessageDialog {
public:
    using Presenter = std::function<void(const std::string& title, const std::string& text, const std::string& button)>;

    // An empty presenter goes back to the log line. The presenter belongs to the run.
    static void SetPresenter(Presenter presenter);
    static void Show(const std::string& title, const std::string& text, const std::string& button);
};

} // namespace platform

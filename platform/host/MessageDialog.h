#pragma once
// The host's message box with one button. Every box is written to the log
// ("[Message box] title: text [button]"); until a presenter is set that line,
// a warning then, is all there is, and the box never closes. The app installs the presenter that draws it; a test may
// set one of its own.

#include <functional>
#include <string>

namespace platform {

class MessageDialog {
public:
    struct Box {
        std::string Title;
        std::string Text; // may hold line breaks
        std::string Button;
        // Called once when the customer closes the box (its button or the back key).
        std::function<void()> OnClosed;
    };
    using Presenter = std::function<void(Box box)>;

    // An empty presenter goes back to the log line. The presenter belongs to the run.
    static void SetPresenter(Presenter presenter);
    static void Show(Box box);
    static void Show(const std::string& title, const std::string& text, const std::string& button) { Show(Box{title, text, button, {}}); }
};

} // namespace platform

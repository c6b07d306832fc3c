#pragma once
// The host's question box with three buttons (a question such as "rate the
// app now, later, or never"). Until a presenter is set, the box is written to
// the log as a warning ("[Choice box] title: text [a | b | c]") and is never
// answered.

#include <array>
#include <functional>
#include <string>

namespace platform {

class ChoiceDialog {
public:
    // The answer given to OnAnswer when the box is closed without a button (the back key).
    static constexpr int kClosed = -1;

    struct Box {
        std::string Title;
        std::string Text; // may hold line breaks
        std::array<std::string, 3> Buttons;
        // Called once with the index of the pressed button, or kClosed.
        std::function<void(int answer)> OnAnswer;
    };
    using Presenter = std::function<void(Box box)>;

    // An empty presenter goes back to the log line. The presenter belongs to the run.
    static void SetPresenter(Presenter presenter);
    static void Show(Box box);
};

} // namespace platform

#pragma once
// The native message box with one button: the host's message dialog
// (platform/host/MessageDialog.h), under the names the app uses.

#include <functional>
#include <string>
#include <utility>

#include "platform/host/MessageDialog.h"

// A presenter that only needs what the box says (a test's recorder); the box
// it is given never reports being closed.
using NativeMessagePresenter = std::function<void(const std::string& title, const std::string& text, const std::string& button)>;

// An empty presenter goes back to the log line. The presenter belongs to the run.
inline void SetNativeMessagePresenter(NativeMessagePresenter presenter) {
    if (!presenter) {
        platform::MessageDialog::SetPresenter(nullptr);
        return;
    }
    platform::MessageDialog::SetPresenter(
        [presenter = std::move(presenter)](platform::MessageDialog::Box box) { presenter(box.Title, box.Text, box.Button); });
}
// onClosed runs once the customer has closed the box.
inline void ShowNativeMessage(const std::string& title, const std::string& text, const std::string& button,
                              std::function<void()> onClosed = {}) {
    platform::MessageDialog::Show({title, text, button, std::move(onClosed)});
}

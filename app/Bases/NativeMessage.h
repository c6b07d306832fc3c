#pragma once
// The native message box with one button: the host's message dialog
// (platform/host/MessageDialog.h), under the names the app uses.

#include <string>
#include <utility>

#include "platform/host/MessageDialog.h"

using NativeMessagePresenter = platform::MessageDialog::Presenter;

// An empty presenter goes back to the log line. The presenter belongs to the run.
inline void SetNativeMessagePresenter(NativeMessagePresenter presenter) {
    platform::MessageDialog::SetPresenter(std::move(presenter));
}
inline void ShowNativeMessage(const std::string& title, const std::string& text, const std::string& button) {
    platform::MessageDialog::Show(title, text, button);
}

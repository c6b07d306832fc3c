#pragma once
// The native message box with one button. The platform has no dialog of its
// own yet: until one is set, the box is written to the log as a warning
// ("[Message box] title: text [button]"). The window or a test may set the
// presenter that shows it.

#include <functional>
#include <string>

using NativeMessagePresenter = std::function<void(const std::string& title, const std::string& text, const std::string& button)>;

// An empty presenter goes back to the log line. The presenter belongs to the run.
void SetNativeMessagePresenter(NativeMessagePresenter presenter);
void ShowNativeMessage(const std::string& title, const std::string& text, const std::string& button);

/*
 * Logs a one-button message box and passes it to the presenter held for the current run; with no
 * presenter the log line is a warning and the box goes no further.
 */
#include "platform/host/MessageDialog.h"

#include "engine/core/RunLocal.h"
#include "engine/log/Debug.h"

namespace platform {

namespace {

MessageDialog::Presenter& CurrentPresenter() {
    static engine::RunLocal<MessageDialog::Presenter> presenter;
    return presenter.Get();
}

} // namespace

void MessageDialog::SetPresenter(Presenter presenter) { CurrentPresenter() = std::move(presenter); }

void MessageDialog::Show(Box box) {
    // Composed before the box is moved into the presenter, which takes over its strings and its
    // OnClosed callback.
    std::string line = "[Message box] " + box.Title + ": " + box.Text + " [" + box.Button + "]";
    auto& presenter = CurrentPresenter();
    if (!presenter) {
        engine::Debug::LogWarning(line);
        return;
    }
    engine::Debug::Log(line);
    presenter(std::move(box));
}

} // namespace platform

/*
 * Builds one log line for a question box, then hands the box to the presenter held for the current
 * run; with no presenter the line becomes a warning and the box is dropped.
 */
#include "platform/host/ChoiceDialog.h"

#include "engine/core/RunLocal.h"
#include "engine/log/Debug.h"

namespace platform {

namespace {

ChoiceDialog::Presenter& CurrentPresenter() {
    static engine::RunLocal<ChoiceDialog::Presenter> presenter;
    return presenter.Get();
}

} // namespace

void ChoiceDialog::SetPresenter(Presenter presenter) { CurrentPresenter() = std::move(presenter); }

void ChoiceDialog::Show(Box box) {
    // The line is put together first because the box is moved into the presenter below and its
    // strings can't be relied on afterwards.
    std::string line = "[Choice box] " + box.Title + ": " + box.Text + " [" + box.Buttons[0] + " | " + box.Buttons[1] + " | " +
                       box.Buttons[2] + "]";
    auto& presenter = CurrentPresenter();
    if (!presenter) {
        engine::Debug::LogWarning(line);
        return;
    }
    engine::Debug::Log(line);
    presenter(std::move(box));
}

} // namespace platform

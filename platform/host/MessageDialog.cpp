#include "platform/host/MessageDialog.h"

#include "engine/core/Scene.h"
#include "engine/log/Debug.h"

namespace platform {

namespace {

MessageDialog::Presenter& CurrentPresenter() {
    static MessageDialog::Presenter presenter;
    static bool registered = [] {
        engine::Scene::AddRunResetHook([] { presenter = nullptr; });
        return true;
    }();
    (void)registered;
    return presenter;
}

} // namespace

void MessageDialog::SetPresenter(Presenter presenter) { CurrentPresenter() = std::move(presenter); }

void MessageDialog::Show(const std::string& title, const std::string& text, const std::string& button) {
    if (auto& presenter = CurrentPresenter()) presenter(title, text, button);
    else engine::Debug::LogWarning("[Message box] " + title + ": " + text + " [" + button + "]");
}

} // namespace platform

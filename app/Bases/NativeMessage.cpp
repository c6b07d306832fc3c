/*
 * Hands a message box to the installed presenter, or writes its title, text and button to the log
 * as a warning when there is none.
 */
#include "app/Bases/NativeMessage.h"

#include "engine/core/Scene.h"
#include "engine/log/Debug.h"

namespace {

NativeMessagePresenter& Presenter() {
    static NativeMessagePresenter presenter;
    // The static initialiser runs once, so the hook that empties the presenter at a run reset is
    // added only once.
    static bool registered = [] {
        engine::Scene::AddRunResetHook([] { presenter = nullptr; });
        return true;
    }();
    (void)registered;
    return presenter;
}

} // namespace

void SetNativeMessagePresenter(NativeMessagePresenter presenter) { Presenter() = std::move(presenter); }

void ShowNativeMessage(const std::string& title, const std::string& text, const std::string& button) {
    if (auto& presenter = Presenter()) presenter(title, text, button);
    else engine::Debug::LogWarning("[Message box] " + title + ": " + text + " [" + button + "]");
}

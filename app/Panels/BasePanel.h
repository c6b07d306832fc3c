#pragma once
// The base of every screen and bar. Shown and hidden directly (SetActive, no
// transition) or with the shared fade cover (Activate, Deactivate).

#include <functional>
#include <string>

#include "app/Bases/TypeName.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

enum class DevelopmentModeEnum : int { OnGoing = 0, Closed = 1, Testing = 2, Done = 3 };

using PanelCallback = std::function<void()>;

class BasePanel : public engine::Behaviour {
public:
    DevelopmentModeEnum DevelopmentMode = DevelopmentModeEnum::Done;

    // The class name without namespace: "LoadingPanel".
    virtual std::string ClassName() const = 0;
    // The class name as words: "Loading Panel".
    std::string PanelName() const;
    bool IsVisible() const { return GetObject()->ActiveSelf(); }

    // Creation hook: a panel in Testing mode initialises itself.
    void Awake() override;
    virtual void Initialize();
    virtual void SetActive(bool value);
    virtual void Activate(PanelCallback onActivated);
    virtual void Deactivate(PanelCallback onDeactivated);

    // Leaves this panel for the registered panel of class T.
    template <class T>
    void GoToPanel();

protected:
    void SetObjectActive(bool value) { GetObject()->SetActive(value); }
};

// Declares a panel's class name in one line.
#define DUNMAREL_PANEL_CLASS(Name) \
    std::string ClassName() const override { return #Name; }

#include "app/Managers/GuiManager.h"

template <class T>
void BasePanel::GoToPanel() {
    Deactivate([] { Dunmarel::Assets::Scripts::Managers::GuiManager::Instance()->template ShowPanel<T>(true, nullptr); });
}

#pragma once
// An on-screen list of debug lines above the other screens; navigation never hides it.

#include <string>

#include "app/Panels/BasePanel.h"
#include "app/Layout/LayoutRegistry.h"

class DebuggerPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(DebuggerPanel)

    engine::Ref<engine::Object> DebuggerContentParent;
    engine::NamedTemplate Debugger; // one message line, holding a text

    void Debug(const std::string& message);
};

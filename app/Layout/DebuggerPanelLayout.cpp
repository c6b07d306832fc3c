// The debug list: a translucent strip over the top of the screen whose lines
// stack downwards. It never takes the pointer, so the screens beneath stay usable.

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Panels/DebuggerPanel.h"
#include "engine/layout/LayoutGroup.h"
#include "engine/widgets/Image.h"

engine::Object* BuildDebuggerPanel(engine::Object& parent) {
    auto* root = kit::Stretch(parent, "DebuggerPanel");
    auto* strip = kit::Box(*root, "Strip", {0, 0}, {1, 0.4f}, {8, 60}, {-8, 0});
    kit::Fill(*strip, "Busy", 8)->RaycastTarget = false;
    auto* content = kit::Box(*strip, "DebuggerContentParent", {0, 0}, {1, 1}, {8, 8}, {-8, -8});
    auto* list = content->AddComponent<engine::VerticalLayoutGroup>();
    list->SetSpacing(2);
    list->SetChildControlSize(true, false);
    list->SetChildForceExpand(true, false);
    auto* panel = root->AddComponent<DebuggerPanel>();
    panel->DebuggerContentParent = content;
    panel->Debugger = {"DebugLine", BuildDebugLine};
    return root;
}

/*
 * Adds one copy of the line template per message; without a parent or template the panel still
 * appears, but no line is added.
 */
#include "app/Panels/DebuggerPanel.h"

#include "engine/widgets/Text.h"

void DebuggerPanel::Debug(const std::string& message) {
    SetActive(true);
    auto* parent = DebuggerContentParent.Get();
    if (!parent || !Debugger.Build) return;
    auto* line = engine::Instantiate(Debugger, *parent);
    if (!line) return;
    if (auto* text = line->GetComponentInChildren<engine::Text>(true)) text->SetText(message);
}

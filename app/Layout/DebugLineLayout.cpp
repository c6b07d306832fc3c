// One line of the debug list.

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"

engine::Object* BuildDebugLine(engine::Object& parent) {
    // The list controls its lines' width but not their height, so the 18 given by the offsets
    // stays.
    auto* line = kit::Box(parent, "DebugLine", {0, 0}, {1, 0}, {0, 0}, {0, 18});
    auto* text = kit::Label(*line, "Text", "", 12, "OnPrimary", engine::HorizontalAlign::Left);
    text->SetOverflow(engine::TextOverflow::Ellipsis);
    return line;
}

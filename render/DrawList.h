#pragma once
// What one frame draws, in order: the engine's tree read into a flat list of
// rectangles, pictures, text lines and clip changes, in logical pixels. Tree
// order is drawing order (children above their parent, later siblings above
// earlier ones); open drop-down lists come last, above everything. Alphas of
// canvas groups are multiplied in; whatever lies wholly outside the current
// clip (or the screen) is left out. The list holds views of the tree's texts
// and is valid until the tree next changes. Pure: no SDL here.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/core/RectTransform.h"
#include "engine/widgets/Color.h"

namespace engine {
class Object;
class Scene;
} // namespace engine

namespace render {

struct Theme;

enum class DrawKind {
    Fill,     // rect in color, rounded by radius
    Outline,  // the edge of rect, lineWidth wide inside it, in color, rounded by radius
    Picture,  // texture scaled into rect, tinted by color; uv picks the part shown
    Text,     // one line: text at (rect.x, baseline), font size and weight
    PushClip, // clip to rect (already intersected with the clip around it)
    PopClip,
};

struct DrawCommand {
    DrawKind kind = DrawKind::Fill;
    engine::Rect rect;
    engine::Color color;
    float radius = 0;
    float lineWidth = 0;
    std::shared_ptr<const engine::Texture> texture;
    engine::Rect uv{0, 0, 1, 1};
    std::string_view text;
    float fontSize = 0;
    bool bold = false;
    float baseline = 0;
    const engine::Object* source = nullptr; // the object that drew it (tests, debugging)
};

struct DrawList {
    std::vector<DrawCommand> commands;
    // A focused input shows its caret in this frame (the window then blinks it).
    bool caretShown = false;
};

struct DrawOptions {
    // Whether the caret of the focused input is in the visible half of its blink.
    bool caretVisible = true;
    // Text an input method is composing, drawn underlined at the caret.
    std::string_view composition;
};

// Reads the tree of the scene (its layout must be current) into `out`.
void BuildDrawList(engine::Scene& scene, const Theme& theme, const DrawOptions& options, DrawList& out);

} // namespace render

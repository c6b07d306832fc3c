#pragma once
// Short helpers for writing layouts. Every builder creates a named object
// under parent, stretched over it, with the usual children of that widget,
// and returns the widget; place it with ui::Place:
//
//   auto* title = ui::Text(*bar, "CurrentStateText", "HOME", 20);
//   ui::Place(*title->GetObject()).Stretch(16, 0, 16, 0);
//   auto* signIn = ui::Button(*panel, "SignInViaEmailButton", "Masuk");
//   ui::Place(*signIn->GetObject()).Top(48, 300).Inset(24, 24);
//
// Object names follow the usual parts: a button's label is "Text", an
// input's "Text" and "Placeholder", a drop-down's "Label", "Image", "Arrow",
// a toggle's "Background"/"Checkmark" and "Label", a slider's "Background",
// "Fill Area"/"Fill" and "Handle", a scroll view's "Viewport"/"Content".

#include <optional>
#include <string>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/core/Object.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/layout/GridLayoutGroup.h"
#include "engine/layout/LayoutGroup.h"
#include "engine/widgets/Color.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/InputField.h"

namespace engine {
class Button;
class CanvasGroup;
class ContentSizeFitter;
class Image;
class LayoutElement;
class PagedScrollView;
class RawImage;
class ScrollRect;
class SizeLimit;
class Slider;
class Text;
class Toggle;
class VerticalLayoutGroup;
class HorizontalLayoutGroup;
} // namespace engine

namespace engine::ui {

// Defaults of the builders; the app sets them from its theme at start-up.
struct Style {
    float FontSize = 16;
    Color TextColor{0.13f, 0.13f, 0.13f, 1};
    Color PlaceholderColor{0.6f, 0.6f, 0.6f, 1};
    Color ButtonColor{1, 1, 1, 1};
    Color ButtonTextColor{0.13f, 0.13f, 0.13f, 1};
    Color FieldColor{1, 1, 1, 1};
    Color AccentColor{0.16f, 0.5f, 0.95f, 1};
    Color TrackColor{0.85f, 0.85f, 0.85f, 1};
    float CornerRadius = 6;
    float TextInset = 10;
};
Style& DefaultStyle();

// --- placing ---------------------------------------------------------------------

class Placement {
public:
    explicit Placement(engine::Object& object) : _o(object) {}
    // Fills the parent, less the insets.
    Placement& Stretch(float left = 0, float top = 0, float right = 0, float bottom = 0);
    // A box of a fixed size at an anchor point of the parent (also the pivot),
    // moved by position: Fixed({1, 0}, {-8, 8}, {40, 40}) is 8 px in from the top right.
    Placement& Fixed(Vec2 anchor, Vec2 position, Vec2 size);
    // Full-width strip of that height, y from the parent's top (Top) or bottom (Bottom).
    Placement& Top(float height, float y = 0);
    Placement& Bottom(float height, float y = 0);
    // Full-height strip of that width, from the parent's left or right.
    Placement& Left(float width, float x = 0);
    Placement& Right(float width, float x = 0);
    // Moves the left and right edges in (after Top/Bottom), or top and bottom (after Left/Right).
    Placement& Inset(float start, float end);
    Placement& Size(float width, float height); // keeps the pivot in place
    engine::Object& Object() const { return _o; }

private:
    engine::Object& _o;
    int _lastStrip = -1; // 0: horizontal strip, 1: vertical strip
};
inline Placement Place(engine::Object& object) { return Placement(object); }

// --- plain objects -----------------------------------------------------------------

// An object stretched over its parent, with a background colour when given.
engine::Object* Panel(engine::Object& parent, std::string name, std::optional<Color> background = std::nullopt);
engine::Image* Image(engine::Object& parent, std::string name, Sprite sprite = nullptr, Color color = Color::White());
engine::RawImage* RawImage(engine::Object& parent, std::string name, std::shared_ptr<Texture> texture = nullptr);
// Left aligned, vertically centred, wrapping.
engine::Text* Text(engine::Object& parent, std::string name, std::string text, float size = 0, std::optional<Color> color = std::nullopt);

// --- controls ----------------------------------------------------------------------

engine::Button* Button(engine::Object& parent, std::string name, std::string label, float size = 0);
// A button that is only a picture (no label).
engine::Button* IconButton(engine::Object& parent, std::string name, Sprite icon);
engine::InputField* Input(engine::Object& parent, std::string name, std::string placeholder, ContentType type = ContentType::Standard);
engine::Dropdown* Dropdown(engine::Object& parent, std::string name, std::vector<DropdownOption> options = {});
engine::Toggle* Toggle(engine::Object& parent, std::string name, std::string label, bool isOn = false);
engine::Slider* Slider(engine::Object& parent, std::string name, float min = 0, float max = 1, bool withHandle = false);

// --- scrolling ---------------------------------------------------------------------

enum class ScrollAxis { Vertical, Horizontal };
// A clipped viewport over a content that grows with its children, laid out
// one after another along the axis (a vertical or horizontal group).
engine::ScrollRect* ScrollView(engine::Object& parent, std::string name, ScrollAxis axis = ScrollAxis::Vertical, float spacing = 0);
// Makes the object scroll itself vertically: it keeps its children where
// they are in the tree, grows down to its content's preferred height (a
// layout group's or a LayoutElement's) and moves inside the rect its anchors give it.
engine::ScrollRect* ScrollItself(engine::Object& object);
// The pages are the children of ->Content().
engine::PagedScrollView* PagedView(engine::Object& parent, std::string name);

// --- layout on an existing object -------------------------------------------------------

// Groups that size their children to their preferred sizes (no forced expansion).
engine::VerticalLayoutGroup* VerticalGroup(engine::Object& object, float spacing = 0, Padding padding = {},
                                           ChildAlignment alignment = ChildAlignment::UpperLeft);
engine::HorizontalLayoutGroup* HorizontalGroup(engine::Object& object, float spacing = 0, Padding padding = {},
                                               ChildAlignment alignment = ChildAlignment::UpperLeft);
engine::GridLayoutGroup* Grid(engine::Object& object, Vec2 cellSize, int columns, Vec2 spacing = {0, 0});
// A grid whose width chooses its column count: cells at least minCellWidth
// wide sharing the width, between minColumns and maxColumns, cellHeight tall.
engine::GridLayoutGroup* FittedGrid(engine::Object& object, float minCellWidth, float cellHeight, int minColumns, int maxColumns,
                                    Vec2 spacing = {0, 0});
// Keeps the object at most that wide, centred in the room it is given.
engine::SizeLimit* MaxWidth(engine::Object& object, float width);
// Sizes the object to its content's preferred size on the chosen axes.
engine::ContentSizeFitter* FitContent(engine::Object& object, bool horizontal, bool vertical);
engine::AspectRatioFitter* Aspect(engine::Object& object, AspectRatioFitter::AspectMode mode, float ratio);
// Negative values are left to the object's widgets.
engine::LayoutElement* Element(engine::Object& object, float preferredWidth, float preferredHeight, float flexibleWidth = -1,
                               float flexibleHeight = -1);
engine::CanvasGroup* Group(engine::Object& object, float alpha = 1);

} // namespace engine::ui

#include "engine/widgets/Builders.h"

#include "engine/layout/ContentSizeFitter.h"
#include "engine/layout/LayoutElement.h"
#include "engine/layout/RectSizing.h"
#include "engine/layout/SizeLimit.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/PagedScrollView.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/ScrollRect.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"

namespace engine::ui {

// Handed out by mutable reference, so an app can adjust it once at startup for the controls it
// builds later.
Style& DefaultStyle() {
    static Style style;
    return style;
}

// --- placing ------------------------------------------------------------------------

Placement& Placement::Stretch(float left, float top, float right, float bottom) {
    RectTransform& rt = _o.Rect();
    // The anchors sit on opposite corners, so offsets act as margins; right and bottom are negated
    // because they point inwards. In a 200 x 100 parent, Stretch(10, 5, 10, 5) covers (10, 5) to
    // (190, 95).
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 1});
    rt.SetOffsetMin({left, top});
    rt.SetOffsetMax({-right, -bottom});
    // No strip direction applies here, so a following Inset() takes its horizontal branch.
    _lastStrip = -1;
    return *this;
}

Placement& Placement::Fixed(Vec2 anchor, Vec2 position, Vec2 size) {
    _o.Rect().SetFixed(anchor, position, size);
    return *this;
}

// A strip along the top edge, as wide as the parent, starting y below it. The offsets are set
// after the pivot, so they decide the final rectangle.
Placement& Placement::Top(float height, float y) {
    RectTransform& rt = _o.Rect();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 0});
    rt.SetPivot({0.5f, 0});
    rt.SetOffsetMin({0, y});
    rt.SetOffsetMax({0, y + height});
    // 0 stands for a horizontal strip and 1 for a vertical one; Inset() reads it to find the
    // direction in which the strip is stretched.
    _lastStrip = 0;
    return *this;
}

// Mirrors Top() with offsets measured up from the bottom edge: height 40 and y 10 in a parent 300
// high cover 250 to 290.
Placement& Placement::Bottom(float height, float y) {
    RectTransform& rt = _o.Rect();
    rt.SetAnchorMin({0, 1});
    rt.SetAnchorMax({1, 1});
    rt.SetPivot({0.5f, 1});
    rt.SetOffsetMin({0, -y - height});
    rt.SetOffsetMax({0, -y});
    _lastStrip = 0;
    return *this;
}

// A strip as tall as the parent, with x as the gap to the left edge: width 50 and x 8 cover 8 to
// 58.
Placement& Placement::Left(float width, float x) {
    RectTransform& rt = _o.Rect();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({0, 1});
    rt.SetPivot({0, 0.5f});
    rt.SetOffsetMin({x, 0});
    rt.SetOffsetMax({x + width, 0});
    _lastStrip = 1;
    return *this;
}

// Offsets are negative because they count from the right edge: width 32 and x 32 run from -64 to
// -32.
Placement& Placement::Right(float width, float x) {
    RectTransform& rt = _o.Rect();
    rt.SetAnchorMin({1, 0});
    rt.SetAnchorMax({1, 1});
    rt.SetPivot({1, 0.5f});
    rt.SetOffsetMin({-x - width, 0});
    rt.SetOffsetMax({-x, 0});
    _lastStrip = 1;
    return *this;
}

// Shortens a strip at its two ends, so it follows the call that placed it: Top(40, 0).Inset(10,
// 20) leaves 10 px free on the left and 20 px on the right. It adds to the current offsets, so
// repeated calls accumulate.
Placement& Placement::Inset(float start, float end) {
    RectTransform& rt = _o.Rect();
    Vec2 min = rt.OffsetMin(), max = rt.OffsetMax();
    if (_lastStrip == 1) {
        min.y += start;
        max.y -= end;
    } else {
        min.x += start;
        max.x -= end;
    }
    rt.SetOffsets(min, max);
    return *this;
}

Placement& Placement::Size(float width, float height) {
    layout::SetSizeKeepingPivot(_o, {width, height});
    return *this;
}

// --- plain objects ----------------------------------------------------------------------

namespace {
// Common start of the builders: the child fills its parent until the caller places it, so parts
// such as a button's background or a slider's track need no placing.
engine::Object* Child(engine::Object& parent, std::string name) {
    engine::Object* o = parent.CreateChild(std::move(name));
    o->Rect().StretchToParent();
    return o;
}
} // namespace

// Without a background no Image is added, which leaves a pure container for other objects.
engine::Object* Panel(engine::Object& parent, std::string name, std::optional<Color> background) {
    engine::Object* o = Child(parent, std::move(name));
    if (background) o->AddComponent<engine::Image>()->SetColor(*background);
    return o;
}

// Inside this namespace the plain name Image means this function, so the component class has to be
// written engine::Image. The same holds for Text, Button and the other builders that share a name
// with their class.
engine::Image* Image(engine::Object& parent, std::string name, Sprite sprite, Color color) {
    auto* image = Child(parent, std::move(name))->AddComponent<engine::Image>(std::move(sprite));
    image->SetColor(color);
    return image;
}

engine::RawImage* RawImage(engine::Object& parent, std::string name, std::shared_ptr<Texture> texture) {
    auto* image = Child(parent, std::move(name))->AddComponent<engine::RawImage>();
    image->SetTexture(std::move(texture));
    return image;
}

// A size of 0 or less selects the style's font size and a missing color its text color. Labels
// start left-aligned and vertically centered; callers change that on the returned component.
engine::Text* Text(engine::Object& parent, std::string name, std::string text, float size, std::optional<Color> color) {
    const Style& style = DefaultStyle();
    auto* label = Child(parent, std::move(name))->AddComponent<engine::Text>(std::move(text), size > 0 ? size : style.FontSize);
    label->SetColor(color.value_or(style.TextColor));
    label->SetAlignment(HorizontalAlign::Left, VerticalAlign::Middle);
    return label;
}

// --- controls ----------------------------------------------------------------------------

engine::Button* Button(engine::Object& parent, std::string name, std::string label, float size) {
    // The background and the Button share one object, and the label is a child named "Text" that
    // fills it. A label too long for the button ends in an ellipsis.
    const Style& style = DefaultStyle();
    engine::Object* o = Child(parent, std::move(name));
    auto* background = o->AddComponent<engine::Image>();
    background->SetColor(style.ButtonColor);
    background->SetCornerRadius(style.CornerRadius);
    auto* button = o->AddComponent<engine::Button>();
    auto* text = Text(*o, "Text", std::move(label), size, style.ButtonTextColor);
    text->SetAlignment(HorizontalAlign::Center, VerticalAlign::Middle);
    text->SetOverflow(TextOverflow::Ellipsis);
    return button;
}

// The icon is the button's own image, so no label or style color is involved; keeping its aspect
// stops a non-square button from distorting it.
engine::Button* IconButton(engine::Object& parent, std::string name, Sprite icon) {
    engine::Object* o = Child(parent, std::move(name));
    auto* image = o->AddComponent<engine::Image>(std::move(icon));
    image->SetPreserveAspect(true);
    return o->AddComponent<engine::Button>();
}

// Builds a background with two texts on top, one for the hint and one for the typed content, and
// hands both to the InputField.
engine::InputField* Input(engine::Object& parent, std::string name, std::string placeholder, ContentType type) {
    const Style& style = DefaultStyle();
    engine::Object* o = Child(parent, std::move(name));
    auto* background = o->AddComponent<engine::Image>();
    background->SetColor(style.FieldColor);
    background->SetCornerRadius(style.CornerRadius);
    auto* input = o->AddComponent<engine::InputField>();
    auto* hint = Text(*o, "Placeholder", std::move(placeholder), 0, style.PlaceholderColor);
    auto* text = Text(*o, "Text", "", 0, style.TextColor);
    // Both texts get the same rectangle and the same single-line settings, so typed text begins
    // exactly where the hint stood.
    for (engine::Text* t : {hint, text}) {
        Place(*t->GetObject()).Stretch(style.TextInset, 0, style.TextInset, 0);
        t->SetWrap(false);
        t->SetOverflow(TextOverflow::Truncate);
    }
    input->SetContentType(type);
    input->SetPlaceholder(hint);
    input->SetTextComponent(text);
    return input;
}

engine::Dropdown* Dropdown(engine::Object& parent, std::string name, std::vector<DropdownOption> options) {
    const Style& style = DefaultStyle();
    engine::Object* o = Child(parent, std::move(name));
    auto* background = o->AddComponent<engine::Image>();
    background->SetColor(style.FieldColor);
    background->SetCornerRadius(style.CornerRadius);
    auto* dropdown = o->AddComponent<engine::Dropdown>();
    auto* label = Text(*o, "Label", "");
    // The 64 px on the right leave room for the arrow and the option image: a 4 px margin, 28 px
    // of arrow and 32 px of image.
    Place(*label->GetObject()).Stretch(style.TextInset, 0, 64, 0);
    label->SetWrap(false);
    label->SetOverflow(TextOverflow::Ellipsis);
    auto* image = Image(*o, "Image");
    // Spans 64 to 32 px from the right edge, directly left of the arrow, and stays 4 px clear of
    // the top and bottom.
    Place(*image->GetObject()).Right(32, 32).Inset(4, 4);
    image->SetPreserveAspect(true);
    // The image is decoration, so it must not take the click meant for the dropdown below it.
    image->RaycastTarget = false;
    auto* arrow = Text(*o, "Arrow", "\xE2\x96\xBE"); // ▾
    Place(*arrow->GetObject()).Right(28, 4);
    arrow->SetAlignment(HorizontalAlign::Center, VerticalAlign::Middle);
    dropdown->SetCaptionText(label);
    dropdown->SetCaptionImage(image);
    dropdown->AddOptions(options);
    return dropdown;
}

// The row holds a box with the checkmark inside it and a label beside it. The mark is a child of
// the box, so it follows when the box is moved or resized.
engine::Toggle* Toggle(engine::Object& parent, std::string name, std::string label, bool isOn) {
    const Style& style = DefaultStyle();
    engine::Object* o = Child(parent, std::move(name));
    o->AddComponent<engine::Image>()->SetColor(Color::Clear()); // the whole row takes the click
    auto* toggle = o->AddComponent<engine::Toggle>();
    auto* box = Image(*o, "Background", nullptr, style.FieldColor);
    Place(*box->GetObject()).Fixed({0, 0.5f}, {0, 0}, {24, 24});
    box->SetCornerRadius(4);
    auto* mark = Image(*box->GetObject(), "Checkmark", nullptr, style.AccentColor);
    // A margin of 4 px on each side leaves a mark of 16 x 16 in the 24 px box.
    Place(*mark->GetObject()).Stretch(4, 4, 4, 4);
    mark->SetCornerRadius(2);
    mark->RaycastTarget = false;
    auto* text = Text(*o, "Label", std::move(label));
    // 32 px is the width of the box plus a gap of 8.
    Place(*text->GetObject()).Stretch(32, 0, 0, 0);
    toggle->SetTargetGraphic(box);
    toggle->SetCheckmark(mark);
    // Sets the starting state without informing listeners, since building the control is not a
    // user's change. The mark is then switched explicitly so that it shows the same state.
    toggle->SetIsOnWithoutNotify(isOn);
    mark->SetEnabled(isOn);
    return toggle;
}

// The track fills the whole control, and the fill sits in an area of its own so that its rectangle
// is relative to that area. The Slider component receives the fill and the optional handle as
// objects.
engine::Slider* Slider(engine::Object& parent, std::string name, float min, float max, bool withHandle) {
    const Style& style = DefaultStyle();
    engine::Object* o = Child(parent, std::move(name));
    auto* slider = o->AddComponent<engine::Slider>();
    auto* track = Image(*o, "Background", nullptr, style.TrackColor);
    track->SetCornerRadius(style.CornerRadius);
    engine::Object* area = Panel(*o, "Fill Area");
    auto* fill = Image(*area, "Fill", nullptr, style.AccentColor);
    fill->SetCornerRadius(style.CornerRadius);
    // Presses on the filled part go through to what lies beneath it.
    fill->RaycastTarget = false;
    slider->SetRange(min, max);
    slider->SetFillRect(fill->GetObject());
    if (withHandle) {
        auto* handle = Image(*o, "Handle", nullptr, Color::White());
        handle->SetCornerRadius(12);
        Place(*handle->GetObject()).Fixed({0, 0.5f}, {0, 0}, {24, 24});
        // A centered pivot and offsets of 12 px either way put the middle of the 24 px handle on
        // its anchor point. With a corner radius of 12, half its size, it is drawn as a circle.
        handle->GetObject()->Rect().SetPivot({0.5f, 0.5f});
        handle->GetObject()->Rect().SetOffsetMin({-12, -12});
        handle->GetObject()->Rect().SetOffsetMax({12, 12});
        slider->SetHandleRect(handle->GetObject());
        slider->SetTargetGraphic(handle);
    } else {
        // Without a handle the track serves as the target graphic, so the slider has one in both
        // cases.
        slider->SetTargetGraphic(track);
    }
    return slider;
}

// --- scrolling -------------------------------------------------------------------------------

engine::ScrollRect* ScrollView(engine::Object& parent, std::string name, ScrollAxis axis, float spacing) {
    // Nests three levels: the scroll object, a viewport that clips, and the content that moves
    // inside it. Rows belong under "Content"; children added to the returned component's own
    // object would be outside the viewport and its layout.
    engine::Object* o = Child(parent, std::move(name));
    o->AddComponent<engine::Image>()->SetColor(Color::Clear()); // catches drags between rows
    auto* scroll = o->AddComponent<ScrollRect>();
    engine::Object* viewport = Panel(*o, "Viewport");
    viewport->AddComponent<RectMask>();
    // Created directly and not through Panel(), because the content must not be stretched along
    // the scroll axis, where its length depends on its children.
    engine::Object* content = viewport->CreateChild("Content");
    bool vertical = axis == ScrollAxis::Vertical;
    content->Rect().SetAnchorMin({0, 0});
    // For vertical scrolling the content spans the viewport's width and hangs from its top edge;
    // for horizontal scrolling it spans the height and starts at the left. The pivot at (0, 0)
    // keeps that starting edge in place while the content grows.
    content->Rect().SetAnchorMax(vertical ? Vec2{1, 0} : Vec2{0, 1});
    content->Rect().SetPivot({0, 0});
    if (vertical) VerticalGroup(*content, spacing)->SetChildControlSize(true, true);
    else HorizontalGroup(*content, spacing)->SetChildControlSize(true, true);
    // Fits only the scroll axis to the preferred size; the other axis is already determined by the
    // anchors.
    FitContent(*content, !vertical, vertical);
    scroll->SetViewport(viewport);
    scroll->SetContent(content);
    scroll->SetDirections(!vertical, vertical);
    return scroll;
}

// Same nesting as ScrollView(), but the content fills the viewport and gets no layout group or
// size fitter here. Pages go under "Content".
engine::PagedScrollView* PagedView(engine::Object& parent, std::string name) {
    engine::Object* o = Child(parent, std::move(name));
    o->AddComponent<engine::Image>()->SetColor(Color::Clear());
    auto* paged = o->AddComponent<PagedScrollView>();
    engine::Object* viewport = Panel(*o, "Viewport");
    viewport->AddComponent<RectMask>();
    engine::Object* content = Panel(*viewport, "Content");
    paged->SetViewport(viewport);
    paged->SetPagesContent(content);
    return paged;
}

engine::ScrollRect* ScrollItself(engine::Object& object) {
    Vec2 pivot = object.Rect().Pivot();
    object.Rect().SetPivot({pivot.x, 0});
    if (!object.GetComponent<ContentSizeFitter>()) FitContent(object, false, true);
    auto* scroll = object.AddComponent<ScrollRect>();
    scroll->SetDirections(false, true);
    scroll->SetContent(&object);
    return scroll;
}

// --- layout ---------------------------------------------------------------------------------------

engine::VerticalLayoutGroup* VerticalGroup(engine::Object& object, float spacing, Padding padding, ChildAlignment alignment) {
    // Adds the group to the given object, which then arranges its own children.
    auto* group = object.AddComponent<VerticalLayoutGroup>();
    group->SetSpacing(spacing);
    group->SetPadding(padding);
    group->SetChildAlignment(alignment);
    // Children are widened to fill the column, but spare height is not shared out among them.
    group->SetChildForceExpand(true, false);
    return group;
}

engine::HorizontalLayoutGroup* HorizontalGroup(engine::Object& object, float spacing, Padding padding, ChildAlignment alignment) {
    auto* group = object.AddComponent<HorizontalLayoutGroup>();
    group->SetSpacing(spacing);
    group->SetPadding(padding);
    group->SetChildAlignment(alignment);
    // The reverse of VerticalGroup(): children fill the row's height and spare width stays unused.
    group->SetChildForceExpand(false, true);
    return group;
}

// The column count is fixed and rows follow from the number of children: 7 children in 3 columns
// take 3 rows.
engine::GridLayoutGroup* Grid(engine::Object& object, Vec2 cellSize, int columns, Vec2 spacing) {
    auto* grid = object.AddComponent<GridLayoutGroup>();
    grid->SetCellSize(cellSize);
    grid->SetSpacing(spacing);
    grid->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount, columns);
    return grid;
}

engine::GridLayoutGroup* FittedGrid(engine::Object& object, float minCellWidth, float cellHeight, int minColumns, int maxColumns, Vec2 spacing) {
    auto* grid = object.AddComponent<GridLayoutGroup>();
    grid->SetCellSize({minCellWidth, cellHeight});
    grid->SetSpacing(spacing);
    grid->SetFittedColumns(minCellWidth, minColumns, maxColumns);
    return grid;
}

engine::SizeLimit* MaxWidth(engine::Object& object, float width) {
    auto* limit = object.AddComponent<SizeLimit>();
    limit->SetMaxSize(width, -1);
    return limit;
}

// An axis passed as false stays unconstrained, so anchors or a parent's layout can still set it.
// Fitting an axis that something else also sizes would make the two compete.
engine::ContentSizeFitter* FitContent(engine::Object& object, bool horizontal, bool vertical) {
    using Fit = ContentSizeFitter::FitMode;
    auto* fitter = object.AddComponent<ContentSizeFitter>();
    fitter->SetFit(horizontal ? Fit::PreferredSize : Fit::Unconstrained, vertical ? Fit::PreferredSize : Fit::Unconstrained);
    return fitter;
}

engine::AspectRatioFitter* Aspect(engine::Object& object, AspectRatioFitter::AspectMode mode, float ratio) {
    auto* fitter = object.AddComponent<AspectRatioFitter>();
    fitter->SetMode(mode);
    fitter->SetAspectRatio(ratio);
    return fitter;
}

// Gives a layout group the sizes to use for this object: the preferred size first, then the
// flexible share of the space left over.
engine::LayoutElement* Element(engine::Object& object, float preferredWidth, float preferredHeight, float flexibleWidth, float flexibleHeight) {
    auto* element = object.AddComponent<LayoutElement>();
    element->SetPreferredSize(preferredWidth, preferredHeight);
    element->SetFlexibleSize(flexibleWidth, flexibleHeight);
    return element;
}

// The alpha belongs to the group component, so a whole subtree can be faded through the returned
// pointer without touching the colors of its parts.
engine::CanvasGroup* Group(engine::Object& object, float alpha) {
    auto* group = object.AddComponent<CanvasGroup>();
    group->SetAlpha(alpha);
    return group;
}

} // namespace engine::ui

/*
 * Walks the scene's object tree depth first and appends flat drawing commands in the order they
 * must be painted. A Builder lives for one call: Visit passes the alpha down as an argument, while
 * the clip stack, the deferred lists, the focused input and the clip of the ringed control are
 * members shared by the drawing methods. Visit hands components to Draw, which ends in Fill,
 * Picture or TextLineCommand, where items outside the current clip are dropped. When the main walk
 * is done, Run visits the deferred drop-down lists and draws the focus ring last.
 */
#include "render/DrawList.h"

#include <algorithm>
#include <optional>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/EventSystem.h"
#include "engine/text/TextMeasure.h"
#include "engine/text/Utf8.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/ScrollRect.h"
#include "engine/widgets/Text.h"
#include "render/PixelRect.h"
#include "render/Theme.h"

namespace render {

namespace {

using engine::Object;
using engine::Rect;

// The byte count must match exactly: a 10 x 20 picture needs 800 bytes. Signs are tested before
// the casts, and the casts come before the multiplication, so a large size does not overflow int.
bool Usable(const engine::Texture& texture) {
    return texture.Width > 0 && texture.Height > 0 &&
           texture.Rgba.size() == static_cast<std::size_t>(texture.Width) * static_cast<std::size_t>(texture.Height) * 4;
}

class Builder {
public:
    Builder(engine::Scene& scene, const Theme& theme, const DrawOptions& options, DrawList& out)
        : _theme(theme), _options(options), _out(out) {
        // The bottom entry is the screen, so Clip() has something to return from the start. It
        // gets no PushClip command and serves for culling and for intersecting later clips.
        _clips.push_back({0, 0, scene.ScreenWidth(), scene.ScreenHeight()});
        // With nothing focused, or a focused component that is not a Selectable, the cast gives
        // null, _ringed stays null and no ring is drawn.
        auto* focused = dynamic_cast<const engine::Selectable*>(engine::EventSystem::Of(scene).FocusedComponent());
        if (focused && focused->ShowsFocus()) _ringed = focused->GetObject();
    }

    void Run(const Object& root) {
        Visit(root, 1.0f);
        // Open lists above everything else, unclipped by what held them.
        for (std::size_t i = 0; i < _deferred.size(); ++i) {
            // An index is used instead of iterators because Visit may defer further lists during
            // this loop and grow the vector; those are reached in later turns.
            const Object* list = _deferred[i];
            // Visit does not test the object it is given, and this list was not reached through
            // its parents, so the whole chain above it is checked here.
            if (list->IsDestroyed() || !list->ActiveInHierarchy()) continue;
            // Lets this one list past the skip at the top of Visit; the other deferred lists stay
            // skipped until their own turn.
            _drawingDeferred = list;
            std::vector<Rect> outerClips;
            outerClips.swap(_clips);
            // The main walk has popped each clip it pushed, so both this stack and the reader of
            // the commands are back at the bare screen when the list starts.
            _clips.push_back(outerClips.front());
            Visit(*list, InheritedAlpha(*list));
            _clips.swap(outerClips);
        }
        DrawFocusRing();
    }

private:
    const Rect& Clip() const { return _clips.back(); }

    // Each entry is stored already intersected with the one below it, so the top of the stack is
    // the whole effective clip. The command is written even when the result is empty, which keeps
    // pushes and pops in pairs.
    void PushClip(const Rect& rect) {
        Rect clipped = engine::Intersect(Clip(), rect);
        _clips.push_back(clipped);
        DrawCommand c;
        c.kind = DrawKind::PushClip;
        c.rect = clipped;
        _out.commands.push_back(std::move(c));
    }
    void PopClip() {
        _clips.pop_back();
        DrawCommand c;
        c.kind = DrawKind::PopClip;
        _out.commands.push_back(std::move(c));
    }

    // The alpha of the canvas groups above an object (for lists drawn out of order).
    static float InheritedAlpha(const Object& object) {
        // Starts at the parent because Visit applies the object's own groups itself. Counting them
        // here too would turn an alpha of 0.5 into 0.25.
        return object.Parent() ? engine::CanvasGroup::EffectiveAlpha(*object.Parent()) : 1.0f;
    }

    // The ring goes round the focused control above everything drawn after it,
    // inside the clip the control was drawn in.
    void DrawFocusRing() {
        // Set when Visit reaches the ringed control, so a control that was not visited, such as
        // one under an empty mask, gets no ring. It also guarantees that _ringed is not null
        // below.
        if (!_ringClip) return;
        float gap = _theme.focusRingGap, w = _theme.focusRingWidth;
        Rect r = _ringed->WorldRect();
        // Outline draws its line inside the rectangle, so this grows by gap and line width on each
        // side. With both at 2, a 100 x 30 control at (10, 10) gets a 108 x 38 ring at (6, 6).
        Rect outer{r.x - gap - w, r.y - gap - w, r.width + 2 * (gap + w), r.height + 2 * (gap + w)};
        // Its corners follow the control's own, kept apart by the gap.
        float cornerRadius = 0;
        if (auto* image = _ringed->GetComponent<engine::Image>()) cornerRadius = image->CornerRadius();
        float radius = cornerRadius > 0 ? cornerRadius + gap + w : 0;
        // A control that fills the room it is shown in (a slideshow's page) gets the ring on its own edge.
        const Rect& clip = *_ringClip;
        bool fits = outer.x >= clip.x && outer.y >= clip.y && outer.x + outer.width <= clip.x + clip.width &&
                    outer.y + outer.height <= clip.y + clip.height;
        if (!fits) {
            // Only the part of the control inside its clip is outlined, so the ring does not run
            // along edges that are scrolled out of view.
            outer = engine::Intersect(r, clip);
            radius = cornerRadius;
        }
        PushClip(*_ringClip);
        if (Visible(outer)) {
            DrawCommand c;
            c.kind = DrawKind::Outline;
            c.rect = outer;
            c.color = _theme.focusRing;
            c.radius = radius;
            c.lineWidth = w;
            c.source = _ringed;
            _out.commands.push_back(std::move(c));
        }
        PopClip();
    }

    // Draws the object's own graphics, then its children, then its scrollbar. parentAlpha is the
    // product of the groups above, without the object's own. Callers check that the object is
    // active.
    void Visit(const Object& object, float parentAlpha) {
        // A drop-down is deferred in the component loop, before its children are visited, so a
        // list held below it is already known here and is not drawn twice.
        if (&object != _drawingDeferred && std::find(_deferred.begin(), _deferred.end(), &object) != _deferred.end()) return;
        // Taken before the object's own mask is pushed, so a control that masks its children does
        // not cut off its own ring.
        if (&object == _ringed) _ringClip = Clip();
        float alpha = parentAlpha;
        bool masks = false;
        const engine::ScrollRect* scroll = nullptr;
        // This pass must finish before anything is drawn: the alpha applies to all graphics of the
        // object, and _focusedInput must be known by the time the input's text, here or further
        // down, reaches DrawText.
        for (auto& component : object.Components()) {
            if (auto* view = dynamic_cast<const engine::ScrollRect*>(component.get())) scroll = view;
            if (auto* group = dynamic_cast<const engine::CanvasGroup*>(component.get()))
                alpha = group->IgnoreParentGroups() ? group->Alpha() : alpha * group->Alpha();
            else if (dynamic_cast<const engine::RectMask*>(component.get()))
                masks = true;
            else if (auto* dropdown = dynamic_cast<const engine::Dropdown*>(component.get()); dropdown && dropdown->IsExpanded()) {
                // Deferred lists are drawn in the order they were added, so the shadow goes first
                // and lies under the list.
                Defer(dropdown->ShadowObject());
                Defer(dropdown->ListObject());
            }
            else if (auto* input = dynamic_cast<const engine::InputField*>(component.get()); input && input->IsFocused() && input->TextComponent())
                _focusedInput = input;
        }
        // A text lies on the fills and pictures of its own object, whatever order they were added in.
        for (auto& component : object.Components())
            if (!dynamic_cast<const engine::Text*>(component.get())) Draw(*component, object, alpha);
        for (auto& component : object.Components())
            if (dynamic_cast<const engine::Text*>(component.get())) Draw(*component, object, alpha);
        if (object.ChildCount() == 0) return;
        if (masks) {
            // The mask cuts the children but not the object's own graphics, which were written
            // above.
            PushClip(object.WorldRect());
            if (Clip().width <= 0 || Clip().height <= 0) {
                PopClip(); // nothing below can show
                return;
            }
        }
        for (auto& child : object.Children()) {
            if (!child->ActiveSelf() || child->IsDestroyed()) continue;
            Visit(*child, alpha);
        }
        if (masks) PopClip();
        // Comes after the PopClip, so the bar lies over the content and is not cut by this
        // object's mask.
        if (scroll) DrawScrollbar(*scroll, object, alpha);
    }

    // A thin bar at the viewport's right edge, as long as the part of the
    // content in view, while the view scrolls (vertical views only).
    void DrawScrollbar(const engine::ScrollRect& scroll, const Object& object, float alpha) {
        const float shown = scroll.ScrollbarAlpha() * alpha;
        const float range = scroll.ScrollRange().y;
        if (shown <= 0 || !scroll.Vertical() || range <= 0) return;
        const Rect view = scroll.ViewportWorldRect();
        if (view.height <= 0) return;
        constexpr float kMargin = 2, kMinLength = 24;
        const float track = view.height - 2 * kMargin;
        // The length is the track times the share of the content in view: a view 200 high with a
        // range of 200 has a track of 196 and a bar of 98. The inner min keeps clamp's lower bound
        // from passing its upper one on short views; a track of zero or less gives a bar that Fill
        // drops.
        const float length = std::clamp(track * view.height / (view.height + range), std::min(kMinLength, track), track);
        // The clamp holds the bar at its end while the content is pulled past it. In the example
        // above, an offset of 100 puts the bar 51 below the view's top.
        const float y = view.y + kMargin + (track - length) * std::clamp(scroll.ScrollOffset().y / range, 0.0f, 1.0f);
        const float width = _theme.scrollbarWidth;
        engine::Color color = _theme.scrollbar;
        color.a *= shown;
        Fill({view.x + view.width - width - kMargin, y, width, length}, color, width / 2, object);
    }

    void Draw(const engine::Component& component, const Object& object, float alpha) {
        auto* graphic = dynamic_cast<const engine::Graphic*>(&component);
        if (!graphic || !graphic->IsEnabled()) return;
        engine::Color color = graphic->DrawColor();
        color.a *= alpha;
        // For a label this also skips DrawText, so a fully faded input draws no caret and leaves
        // caretShown false.
        if (color.a <= 0) return;
        if (auto* image = dynamic_cast<const engine::Image*>(graphic)) return DrawImage(*image, object, color);
        if (auto* raw = dynamic_cast<const engine::RawImage*>(graphic)) return DrawRaw(*raw, object, color);
        if (auto* text = dynamic_cast<const engine::Text*>(graphic)) return DrawText(*text, object, color);
    }

    // Null is ignored and a list is kept once; drawing a translucent shadow twice would darken it.
    void Defer(const Object* list) {
        if (list && std::find(_deferred.begin(), _deferred.end(), list) == _deferred.end()) _deferred.push_back(list);
    }

    bool Visible(const Rect& rect) const { return rect.width > 0 && rect.height > 0 && Overlaps(rect, Clip()); }

    void Fill(const Rect& rect, engine::Color color, float radius, const Object& object) {
        if (!Visible(rect)) return;
        DrawCommand c;
        c.kind = DrawKind::Fill;
        c.rect = rect;
        c.color = color;
        c.radius = radius;
        c.source = &object;
        _out.commands.push_back(std::move(c));
    }

    void Picture(const Rect& rect, const std::shared_ptr<engine::Texture>& texture, engine::Rect uv, engine::Color color,
                 float radius, const Object& object) {
        if (!Visible(rect)) return;
        if (!texture || !Usable(*texture)) {
            // A missing or broken picture: the neutral placeholder in its place.
            engine::Color placeholder = _theme.placeholder;
            // Takes over the alpha but not the tint, so the placeholder fades with its canvas
            // groups and keeps the theme's colour.
            placeholder.a *= color.a;
            return Fill(rect, placeholder, radius, object);
        }
        DrawCommand c;
        c.kind = DrawKind::Picture;
        c.rect = rect;
        c.color = color;
        c.radius = radius;
        c.texture = texture;
        c.uv = uv;
        c.source = &object;
        _out.commands.push_back(std::move(c));
    }

    void DrawImage(const engine::Image& image, const Object& object, engine::Color color) {
        const auto& sprite = image.GetSprite();
        if (!sprite) return Fill(object.WorldRect(), color, image.CornerRadius(), object);
        Picture(image.DrawRect(), sprite, {0, 0, 1, 1}, color, image.CornerRadius(), object);
    }

    void DrawRaw(const engine::RawImage& raw, const Object& object, engine::Color color) {
        Picture(object.WorldRect(), raw.GetTexture(), raw.UvRect(), color, 0, object);
    }

    void TextLineCommand(const engine::Text& text, const Object& object, engine::Color color, std::string_view content, float x,
                         float y, float width, float baseline) {
        // An empty line has no width and Visible would reject it; the floor of 1 keeps it.
        Rect box{x, y, std::max(width, 1.0f), text.LineHeight()};
        if (!Visible(box)) return;
        DrawCommand c;
        c.kind = DrawKind::Text;
        c.rect = box;
        c.color = color;
        // A view, not a copy: the characters belong to the label's lines or to the composition in
        // the options, and both must stay in place until the list has been drawn.
        c.text = content;
        c.fontSize = text.FontSize();
        c.bold = text.Bold();
        c.baseline = baseline;
        c.source = &object;
        _out.commands.push_back(std::move(c));
    }

    void DrawText(const engine::Text& text, const Object& object, engine::Color color) {
        const engine::InputField* input = _focusedInput && _focusedInput->TextComponent() == &text ? _focusedInput : nullptr;
        const auto& lines = text.Lines();
        // An empty label still goes on when it belongs to the focused input, since the caret has
        // to be drawn.
        if (lines.empty() && !input) return;
        Rect rect = object.WorldRect();
        std::vector<LineSpan> spans;
        float shift = 0;
        if (input) {
            spans = Spans(text);
            // A one-line input whose text is wider than its box slides left so the caret stays in view.
            if (!text.Wrap() && spans.size() == 1) {
                // The composition's width is passed along because the caret is drawn after it. The
                // span moves by the same shift as the lines below, which keeps selection and caret
                // aligned with the glyphs.
                shift = input->TextShift(engine::text::MeasureWidth(_options.composition, text.FontSize(), text.Bold()));
                spans[0].x -= shift;
            }
        }
        bool clipSideways = text.Overflow() == engine::TextOverflow::Truncate || shift > 0;
        // Takes top and height from the current clip, so only the left and right sides are cut and
        // tall glyphs may still leave the box.
        if (clipSideways) PushClip({rect.x, Clip().y, rect.width, Clip().height});
        // Selection, glyphs, caret: this order puts the highlight behind the text and the caret in
        // front of it.
        if (input) DrawSelection(*input, text, object, spans, color.a);
        for (const auto& line : lines) TextLineCommand(text, object, color, line.Text, line.X - shift, line.Y, line.Width, line.Baseline);
        if (input) DrawCaret(*input, text, object, spans, color);
        if (clipSideways) PopClip();
    }

    // Where each drawn line of a label starts in its text (lines lose the spaces they wrap at).
    struct LineSpan {
        // Byte offsets into the label's whole text, end exclusive. Characters dropped at a wrap
        // fall between one span's end and the next one's begin.
        std::size_t begin = 0, end = 0;
        float x = 0, y = 0, baseline = 0;
    };
    static std::vector<LineSpan> Spans(const engine::Text& text) {
        std::vector<LineSpan> spans;
        const std::string& source = text.GetText();
        std::size_t at = 0;
        for (const auto& line : text.Lines()) {
            // Searching from the previous end finds the right copy of a repeated word: "ab ab"
            // wrapped into two lines gives 0..2 and 3..5.
            std::size_t begin = source.find(line.Text, at);
            if (begin == std::string::npos) begin = at; // an ellipsis line: the rest of the text
            std::size_t end = std::min(source.size(), begin + line.Text.size());
            spans.push_back({begin, end, line.X, line.Y, line.Baseline});
            at = end;
        }
        // At least one span is returned in every case, which LineOf and DrawCaret rely on.
        if (spans.empty()) {
            // An empty label: where its first line would start.
            Rect r = text.GetObject()->WorldRect();
            float h = text.LineHeight();
            float fx = text.HAlign() == engine::HorizontalAlign::Left ? 0.0f : text.HAlign() == engine::HorizontalAlign::Center ? 0.5f : 1.0f;
            float fy = text.VAlign() == engine::VerticalAlign::Top ? 0.0f : text.VAlign() == engine::VerticalAlign::Middle ? 0.5f : 1.0f;
            auto m = engine::text::Metrics(text.FontSize(), text.Bold());
            float y = r.y + (r.height - h) * fy;
            // The glyph height is centred in the line: with a line of 20, ascent 12 and descent 4,
            // the baseline lies 14 below the line's top.
            spans.push_back({0, 0, r.x + r.width * fx, y, y + (h - (m.Ascent + m.Descent)) / 2 + m.Ascent});
        }
        return spans;
    }
    // The x of a byte offset of the label's text on one of its lines.
    static float XAt(const engine::Text& text, const LineSpan& span, std::size_t byte) {
        std::string_view source = text.GetText();
        // Limits a selection to the line being drawn: bytes 2 to 6 over spans 0..3 and 4..7 become
        // 2 to 3 and 4 to 6.
        byte = std::clamp(byte, span.begin, span.end);
        return span.x + engine::text::MeasureWidth(source.substr(span.begin, byte - span.begin), text.FontSize(), text.Bold());
    }
    static float CaretWidth(const engine::Text& text) { return std::max(1.5f, text.FontSize() / 12); }
    // An offset equal to a line's end stays on that line, and one past the last line falls back to
    // it. With spans 0..3 and 4..7, byte 3 is on the first line and byte 4 on the second.
    static std::size_t LineOf(const std::vector<LineSpan>& spans, std::size_t byte) {
        for (std::size_t i = 0; i < spans.size(); ++i)
            if (byte <= spans[i].end) return i;
        return spans.size() - 1;
    }

    void DrawSelection(const engine::InputField& input, const engine::Text& text, const Object& object, const std::vector<LineSpan>& spans, float alpha) {
        if (!input.HasSelection()) return;
        // The anchor may lie on either side of the caret, depending on the direction of selecting.
        std::size_t from = std::min(input.CaretByte(), input.AnchorByte()), to = std::max(input.CaretByte(), input.AnchorByte());
        engine::Color color = _theme.selection;
        color.a *= alpha;
        for (const auto& span : spans) {
            if (span.end < from || span.begin > to) continue;
            float left = XAt(text, span, from), right = XAt(text, span, to);
            if (right > left) Fill({left, span.y, right - left, text.LineHeight()}, color, 0, object);
        }
    }

    void DrawCaret(const engine::InputField& input, const engine::Text& text, const Object& object, const std::vector<LineSpan>& spans, engine::Color textColor) {
        // Set before the early return below, so it stays true in the hidden half of the blink and
        // the loop keeps blinking the caret.
        _out.caretShown = true;
        const LineSpan& span = spans[LineOf(spans, input.CaretByte())];
        float x = XAt(text, span, input.CaretByte());
        auto metrics = engine::text::Metrics(text.FontSize(), text.Bold());
        float top = span.baseline - metrics.Ascent, height = metrics.Ascent + metrics.Descent;
        if (!_options.composition.empty()) {
            // The input method's text sits at the caret, underlined, until it is committed.
            float width = engine::text::MeasureWidth(_options.composition, text.FontSize(), text.Bold());
            TextLineCommand(text, object, textColor, _options.composition, x, span.y, width, span.baseline);
            Fill({x, span.baseline + std::max(1.0f, metrics.Descent / 3), width, 1}, textColor, 0, object);
            // Moves the caret behind the composed text.
            x += width;
        }
        if (!_options.caretVisible || input.HasSelection()) return;
        engine::Color color = _theme.caret;
        color.a *= textColor.a;
        Fill({x - 0.5f, top, CaretWidth(text), height}, color, 0, object);
    }

    const Theme& _theme;
    const DrawOptions& _options;
    DrawList& _out;
    std::vector<Rect> _clips;
    std::vector<const Object*> _deferred; // open drop-down lists
    const Object* _drawingDeferred = nullptr;
    const engine::InputField* _focusedInput = nullptr;
    const Object* _ringed = nullptr;
    // Empty until Visit meets _ringed; its presence is what tells DrawFocusRing to draw.
    std::optional<Rect> _ringClip;
};

} // namespace

void BuildDrawList(engine::Scene& scene, const Theme& theme, const DrawOptions& options, DrawList& out) {
    // Clearing keeps the vector's capacity, so a list reused from frame to frame rarely allocates.
    out.commands.clear();
    out.caretShown = false;
    Builder(scene, theme, options, out).Run(scene.Root());
}

} // namespace render

#pragma once
// What the renderer itself needs of the look: the two font files, the colour
// behind everything, and the colours of the caret, the text selection, the
// focus ring and the placeholder shown for a missing picture. Widget colours come from the
// tree; the palette of the screens stays with the app's theme.

#include <string>
#include <vector>

#include "engine/widgets/Color.h"

namespace render {

struct Theme {
    // Empty: the files the engine measures text with (engine::text::FontFile),
    // so measured and drawn widths agree.
    std::string regularFont;
    std::string boldFont;
    engine::Color background{1, 1, 1, 1};
    engine::Color caret{0.1f, 0.1f, 0.12f, 1};
    engine::Color selection{0.26f, 0.52f, 0.96f, 0.35f};
    // Around the control the keyboard is on: its width and its gap to the control.
    engine::Color focusRing{0.1f, 0.37f, 0.85f, 1};
    float focusRingWidth = 2;
    float focusRingGap = 2;
    engine::Color placeholder{0.82f, 0.82f, 0.84f, 1};
    // The thin bar at the right edge of a vertical scroll view while it scrolls.
    engine::Color scrollbar{0, 0, 0, 0.35f};
    float scrollbarWidth = 3;
    // Fonts for the characters the text font lacks (arrows, check marks, ...);
    // those that cannot be read are left out quietly.
    std::vector<std::string> symbolFonts{"/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf",
                                         "/usr/share/fonts/truetype/noto/NotoSansSymbols-Regular.ttf",
                                         "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    // Searched (in order, for *.ttf/*.otf) when no given font file can be read.
    std::vector<std::string> fontFolders{"/usr/share/fonts/truetype/noto", "/usr/share/fonts/truetype", "/usr/share/fonts"};
};

// The font file to open: the wanted file when it can be read, else the first
// readable of the others, else the first font found in the theme's folders
// (each fallback logged once as an error); empty when there is none at all.
std::string ResolveFontFile(const std::string& wanted, const std::vector<std::string>& others,
                            const std::vector<std::string>& folders);

// The regular and bold files of the theme, resolved.
struct FontFiles {
    std::string regular;
    std::string bold;
    std::vector<std::string> symbols; // readable symbol fonts, in order
    bool operator==(const FontFiles&) const = default;
};
FontFiles ResolveFonts(const Theme& theme);

} // namespace render

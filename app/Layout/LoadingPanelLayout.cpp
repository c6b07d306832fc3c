// The loading screen: the shop's name, a progress bar and a hint line (the
// banner, when one shows, lies above it: the screens make room for it).

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Panels/LoadingPanel.h"
#include "engine/layout/SizeLimit.h"
#include "engine/widgets/Slider.h"

engine::Object* BuildLoadingPanel(engine::Object& parent) {
    auto* root = kit::Stretch(parent, "LoadingPanel");
    kit::Fill(*root, "Background");
    // Both anchors lie at 36% of the height, so the offsets alone set the size: the title is 60
    // pixels tall, centred on that line. The tagline starts at 34, 4 pixels below the title's
    // lower edge.
    auto* title = kit::Box(*root, "Title", {0, 0.36f}, {1, 0.36f}, {0, -30}, {0, 30});
    kit::Label(*title, "Text", "Dunmarel", 40, "Primary", engine::HorizontalAlign::Center, true);
    auto* tagline = kit::Box(*root, "Tagline", {0, 0.36f}, {1, 0.36f}, {0, 34}, {0, 58});
    kit::Label(*tagline, "Text", "Clothing for every day", 15, "MutedText");
    auto* bar = kit::ProgressBar(*root, "LoadingBarSlider");
    // ProgressBar leaves the placing to its caller. Here the bar spans 15% to 85% of the width and
    // is 6 pixels tall.
    bar->GetObject()->Rect().SetAnchorMin({0.15f, 0.62f});
    bar->GetObject()->Rect().SetAnchorMax({0.85f, 0.62f});
    bar->GetObject()->Rect().SetOffsetMin({0, -3});
    bar->GetObject()->Rect().SetOffsetMax({0, 3});
    // Caps the bar on wide windows: with the fallback of 440, 70% of the width passes the limit
    // from about 629 pixels on.
    bar->GetObject()->AddComponent<engine::SizeLimit>()->SetMaxSize(Theme::Current().Size("FormMaxWidth", 440), -1);
    // Shares the bar's anchor line; the bar ends 3 pixels below it, which leaves a gap of 11 above
    // the hint.
    auto* hint = kit::Box(*root, "HintText", {0, 0.62f}, {1, 0.62f}, {0, 14}, {0, 40});
    auto* hintText = kit::Label(*hint, "Text", "Loading the shop...", 13, "MutedText");
    auto* panel = root->AddComponent<LoadingPanel>();
    panel->LoadingBarSlider = bar;
    panel->HintText = hintText;
    return root;
}

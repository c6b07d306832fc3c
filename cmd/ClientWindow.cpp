// The window side of dunmarel: drawing and input through render/.

#include <cstdio>

#include "app/Layout/Theme.h"
#include "app/Startup/ShopApp.h"
#include "cmd/ClientOptions.h"
#include "platform/host/Browser.h"
#include "platform/host/Clipboard.h"
#include "platform/host/Vibration.h"
#include "render/Snapshot.h"
#include "render/SystemClipboard.h"
#include "render/Window.h"

namespace cmd {

namespace {

render::Theme RenderTheme() {
    render::Theme theme;
    const auto& app = Theme::Current();
    theme.regularFont = app.FontFile;
    theme.boldFont = app.BoldFontFile;
    theme.background = app.Color("Background");
    theme.focusRing = app.Color("Primary");
    return theme;
}

// Forwards the app's clipboard calls to the system clipboard. RunWindow installs it, so headless
// runs go without it.
class WindowClipboard : public platform::Clipboard::Host {
public:
    void SetText(const std::string& text) override { render::SetClipboardText(text); }
    std::string GetText() override { return render::ClipboardText(); }
};

} // namespace

int RunWindow(ShopApp& app, const ClientOptions&) {
    render::WindowOptions options;
    options.theme = RenderTheme();
    std::string error;
    auto window = render::Window::Open(options, &error);
    if (!window) {
        std::fprintf(stderr, "dunmarel: no window can be opened (%s); run it without a display with --headless\n", error.c_str());
        return 2;
    }
    // With a window the desktop's clipboard and browser serve the app.
    platform::Clipboard::SetHost(std::make_shared<WindowClipboard>());
    platform::Browser::SetOpener(platform::Browser::OpenWithDesktopOpener);
    platform::Vibration::SetBuzzer([w = window.get()] { w->FlashAttention(); });
    while (window->RunFrame(app.Scene())) {
    }
    platform::Vibration::SetBuzzer({}); // the window is going
    return 0;
}

// Draws the scene straight to a PNG without opening a window; the result and any message come from
// RenderToPng.
bool TakeHeadlessShot(engine::Scene& scene, const std::string& path, std::string& error) {
    render::SnapshotOptions options;
    options.theme = RenderTheme();
    return render::RenderToPng(scene, path, &error, options);
}

} // namespace cmd

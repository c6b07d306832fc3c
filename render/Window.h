#pragma once
// The app's window: draws the engine's tree with SDL2 and feeds mouse, touch,
// wheel and keyboard into the scene's event system. Sharp on high-density
// screens (texts are rasterised at the screen's own resolution), vsync where
// the renderer has it, and asleep while nothing changes.
//
// The loop of a windowed run (one turn per frame):
//
//   std::string error;
//   auto window = render::Window::Open({}, &error);
//   if (!window) { print one line with `error` and how to run headless; exit 2; }
//   while (window->RunFrame(scene)) {}
//
// RunFrame is PumpEvents + Tick + Draw + WaitForWork; a caller that needs its
// own steps between them calls those four itself (see RunFrame's body).
// Pictures without a window: render/Snapshot.h. Main thread only, one window
// at a time.

#include <memory>
#include <string>

#include "render/FramePacer.h"
#include "render/Theme.h"

namespace engine {
class Scene;
}

namespace render {

struct WindowOptions {
    // Logical size in the engine's pixels (a portrait phone screen).
    int width = 390;
    int height = 844;
    std::string title = "Dunmarel";
    bool resizable = true;
    // No display needed: SDL's offscreen video driver and the software renderer
    // (tests, measurements). Nothing is shown.
    bool offscreen = false;
    // Extra magnification of everything (1, 1.5, 2, ...) for screens whose
    // system does not report its density; 0 reads DUNMAREL_SCALE from the
    // environment, else 1.
    float uiScale = 0;
    bool vsync = true;
    Theme theme;
    PacerSettings pacing;
};

struct WindowStats {
    long long framesDrawn = 0;
    long long textRasterisations = 0;
    long long pictureUploads = 0;
    bool vsync = false;        // the renderer waits for the display's refresh
    bool software = false;     // drawing with SDL's software renderer
    float pixelScale = 1;      // device pixels per logical pixel
};

class Window {
public:
    // The window, or nothing with the reason in `error` when no display (or no
    // renderer) is available.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // One turn of the loop: input, one tick of the scene, a frame when
    // something changed, then sleep while idle. False once the person closed
    // the window.
    bool RunFrame(engine::Scene& scene);

    // SDL events -> the scene's event system (pointer, wheel, text, keys;
    // Escape and the phone's back key as Key::Escape). Sets quitRequested when
    // the window was closed. Keeps the scene's screen size equal to the window's.
    void PumpEvents(engine::Scene& scene, bool& quitRequested);
    // Ticks the scene with the time since the last tick (capped).
    void Tick(engine::Scene& scene);
    // Draws and presents when something changed (tree version, size, caret
    // blink); false when the frame was left as it is.
    bool Draw(engine::Scene& scene);
    // Sleeps as long as the last turn allows (at most maxSeconds when >= 0),
    // waking at once on input: until the next frame slot after a drawn frame,
    // 1/60 s while a request is outstanding, 1/30 s while routines wait, until
    // the caret's next blink, else 0.25 s (see FramePacer).
    void WaitForWork(double maxSeconds = -1);

    // Writes a PNG of what the window shows at its logical size, drawn offscreen
    // (the same picture a headless run takes).
    bool SaveScreenshot(engine::Scene& scene, const std::string& pngPath, std::string* error);

    WindowStats Stats() const;

    // Asks for the person's attention briefly (the task-bar entry flashes)
    // where the desktop offers it; nothing happens where it does not.
    void FlashAttention();

private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

} // namespace render

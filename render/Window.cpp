/*
 * Opens an SDL window with its renderer and canvas, and drives a scene through it frame by frame.
 * A frame pumps events, ticks the scene, draws if the pacer finds a reason to, and then sleeps
 * until there may be work. The steps talk through Impl: PumpEvents leaves inputArrived and
 * forceRedraw, Draw turns them into lastSignals and drewLast, and WaitForWork picks its sleep from
 * those two. A caller that runs the steps itself must therefore keep the order of RunFrame.
 */
#include "render/Window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <SDL2/SDL.h>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/EventSystem.h"
#include "engine/layout/LayoutSystem.h"
#include "engine/log/Debug.h"
#include "render/DrawList.h"
#include "render/SdlCanvas.h"
#include "render/SdlInput.h"
#include "render/Snapshot.h"

namespace render {

namespace {

// Seconds on a clock that never goes back, so a change of the system time cannot disturb the
// pacing. Only differences between two values mean anything.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A variable set to an empty text counts as not set.
bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// SDL falls back on its invisible drivers when no display answers; a window
// nobody can see is no window.
bool InvisibleDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) return false;
    return !EnvSet("SDL_VIDEODRIVER"); // asked for by name: deliberate
}

// A positive scale from the caller wins and is not held to the range. Otherwise the environment
// decides: "1.5" gives 1.5, while "9" logs a warning and gives 1.
float ChooseUiScale(float asked) {
    if (asked > 0) return asked;
    if (const char* env = std::getenv("DUNMAREL_SCALE")) {
        char* end = nullptr;
        float value = std::strtof(env, &end);
        if (end != env && value >= 0.5f && value <= 4.0f) return value;
        engine::Debug::LogWarning(std::string("DUNMAREL_SCALE is not a scale between 0.5 and 4: ") + env);
    }
    return 1;
}

} // namespace

struct Window::Impl {
    WindowOptions options;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlCanvas> canvas;
    FontFiles fonts;
    FramePacer pacer;
    SdlInput input;
    float uiScale = 1;
    // Device pixels per logical pixel, measured in SyncSize. It is larger than uiScale on a
    // high-density screen, where one window unit covers several device pixels.
    float pixelScale = 1;
    bool vsync = false;
    bool software = false;
    // Starts true so that the first frame is drawn, and stays set until a frame really is.
    bool forceRedraw = true;
    bool inputArrived = false;
    bool drewLast = false;
    bool textInputOn = false;
    FrameSignals lastSignals;
    DrawList list;

    Impl(const WindowOptions& o, float scale) : options(o), pacer(o.pacing), input(scale), uiScale(scale) {}
    // Textures belong to the renderer and the renderer to the window, so they go in that order.
    // Open also relies on this when it fails halfway, hence the null checks. The subsystem is
    // released once here, so an Impl may exist only after SDL_InitSubSystem has succeeded.
    ~Impl() {
        canvas.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The last user of SDL also lets go of what SDL set up beside (its D-Bus connection).
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }

    // The window's size in the engine's logical pixels, and the device pixels per logical pixel.
    void SyncSize(engine::Scene& scene) {
        int w = 0, h = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(window, &w, &h);
        SDL_GetRendererOutputSize(renderer, &pw, &ph);
        // For example, a window 800 units wide at a UI scale of 2 is 400 logical pixels wide; if
        // the renderer's output is 1600 pixels wide, pixelScale becomes 4.
        float logicalW = static_cast<float>(w) / uiScale, logicalH = static_cast<float>(h) / uiScale;
        // A size of zero leaves the scene's screen as it was.
        if (logicalW > 0 && logicalH > 0 && (scene.ScreenWidth() != logicalW || scene.ScreenHeight() != logicalH))
            scene.SetScreenSize(logicalW, logicalH);
        float scale = logicalW > 0 ? static_cast<float>(pw) / logicalW : 1;
        if (scale != pixelScale) {
            pixelScale = scale;
            forceRedraw = true;
        }
    }

    // SDL's text input (and with it the input method) is on while an input has the focus.
    void SyncTextInput(engine::Scene& scene) {
        auto& events = engine::EventSystem::Of(scene);
        engine::Component* focused = events.TextFocused() ? events.FocusedComponent() : nullptr;
        if (focused && !textInputOn) {
            auto r = focused->GetObject()->WorldRect();
            // SDL wants this rectangle in window units, so it is multiplied by uiScale and not by
            // pixelScale, the reverse of what SdlInput does to pointer positions.
            SDL_Rect area{static_cast<int>(r.x * uiScale), static_cast<int>(r.y * uiScale), static_cast<int>(r.width * uiScale),
                          static_cast<int>(r.height * uiScale)};
            SDL_SetTextInputRect(&area);
            SDL_StartTextInput();
            textInputOn = true;
        } else if (!focused && textInputOn) {
            SDL_StopTextInput();
            textInputOn = false;
            input.ClearComposition();
        }
    }

    FrameSignals Signals(engine::Scene& scene) {
        FrameSignals s;
        s.treeVersion = scene.TreeVersion();
        s.forceRedraw = forceRedraw;
        s.inputArrived = inputArrived;
        s.pendingPosts = scene.PendingPosts();
        s.realTimeHold = scene.NeedsRealTime();
        s.routines = scene.RoutineCount();
        // Routines waiting on a predicate or a task move only after input, a
        // request or a continuation, which wake the loop anyway.
        auto wake = scene.SecondsUntilRoutineWake();
        // With no timed routine the idle timeout stands in as the longest wait.
        s.routineWake = wake ? *wake : pacer.Settings().idleTimeout;
        s.caretShown = engine::EventSystem::Of(scene).TextFocused() != nullptr;
        return s;
    }
};

Window::Window(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
Window::~Window() = default;

// Returns null on failure, with the reason in error when one is given. Once impl exists its
// destructor cleans up on every early return; before that, each failing step has to undo its own
// work.
std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error) {
    auto fail = [&](const std::string& what) -> std::unique_ptr<Window> {
        if (error) *error = what;
        return nullptr;
    };
    // SDL picks its video driver during initialisation, so these hints must come before
    // SDL_InitSubSystem.
    if (options.offscreen) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        // The software renderer's frame stays in memory; without this SDL would
        // present it through an OpenGL texture it sets up for the purpose.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // The app sleeps while idle; a screen saver may run meanwhile.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
#if defined(__linux__)
    if (!options.offscreen && !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY") && !EnvSet("SDL_VIDEODRIVER"))
        return fail("no display available (neither DISPLAY nor WAYLAND_DISPLAY is set)");
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("no display available (") + SDL_GetError() + ")");
    if (!options.offscreen && InvisibleDriver()) {
        // No Impl exists yet to release the subsystem, so it is done by hand.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail("no display available (no video driver could open one)");
    }

    float uiScale = ChooseUiScale(options.uiScale);
    auto impl = std::make_unique<Impl>(options, uiScale);
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (options.resizable ? SDL_WINDOW_RESIZABLE : 0) | (options.offscreen ? SDL_WINDOW_HIDDEN : 0);
    // The options give logical pixels: a width of 400 at a UI scale of 1.5 asks for 600 window
    // units.
    impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    static_cast<int>(std::lround(static_cast<float>(options.width) * uiScale)),
                                    static_cast<int>(std::lround(static_cast<float>(options.height) * uiScale)), flags);
    if (!impl->window) return fail(std::string("cannot open a window (") + SDL_GetError() + ")");
    SDL_SetWindowMinimumSize(impl->window, static_cast<int>(240 * uiScale), static_cast<int>(320 * uiScale));

    if (!options.offscreen) {
        Uint32 rendererFlags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        impl->renderer = SDL_CreateRenderer(impl->window, -1, rendererFlags);
    }
    // Reached for an offscreen window, and also when no accelerated renderer could be made.
    if (!impl->renderer) impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) return fail(std::string("cannot create a renderer (") + SDL_GetError() + ")");
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(impl->renderer, &info);
    // Read back from the renderer rather than from the options, because vsync may be refused and
    // the software fallback does not ask for it.
    impl->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    impl->software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    engine::Debug::Log(std::string("Window renderer: ") + info.name + (impl->vsync ? ", vsync" : ", no vsync"));

    impl->fonts = ResolveFonts(options.theme);
    impl->canvas = std::make_unique<SdlCanvas>(impl->renderer, impl->fonts);
    // Text input starts with the focus of an input, not with the window.
    SDL_StopTextInput();
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

// Empties the queue before anything reacts, so a burst of resize events leads to one forced
// redraw. quitRequested is only ever set, never cleared.
void Window::PumpEvents(engine::Scene& scene, bool& quitRequested) {
    auto& impl = *_impl;
    auto& events = engine::EventSystem::Of(scene);
    WindowEffects effects;
    SDL_Event event;
    while (SDL_PollEvent(&event)) impl.input.Feed(event, events, effects);
    impl.input.Flush(events);
    // The caches hold textures of the lost device, so the whole canvas is replaced and fills again
    // as things are drawn. The fonts are already resolved and are used again.
    if (effects.deviceReset) impl.canvas = std::make_unique<SdlCanvas>(impl.renderer, impl.fonts);
    if (effects.resized || effects.exposed) impl.forceRedraw = true;
    // Assigned rather than added to, so input counts only until the next pump.
    impl.inputArrived = effects.input;
    // Runs on every pump and not just after a resize, so the scene has its size before the first
    // tick.
    impl.SyncSize(scene);
    if (effects.quit) quitRequested = true;
}

void Window::Tick(engine::Scene& scene) {
    scene.Tick(_impl->pacer.TickDelta(Now()));
    // Comes after the tick so that a focus change made by the events or by the tick itself takes
    // effect in the same frame.
    _impl->SyncTextInput(scene);
}

bool Window::Draw(engine::Scene& scene) {
    auto& impl = *_impl;
    // Layout comes first, so that the draw list is built from up-to-date rectangles.
    engine::layout::UpdateIfDirty(scene);
    // One time serves both the decision to draw and the caret's blink, so the two cannot disagree
    // within a frame.
    double now = Now();
    impl.lastSignals = impl.Signals(scene);
    impl.drewLast = impl.pacer.ShouldDraw(impl.lastSignals, now);
    // Nothing is presented here, so the window keeps its last picture. forceRedraw is left alone
    // and a request is not lost.
    if (!impl.drewLast) return false;
    impl.forceRedraw = false;
    DrawOptions options;
    options.caretVisible = impl.pacer.CaretVisible(now);
    options.composition = impl.input.Composition();
    BuildDrawList(scene, impl.options.theme, options, impl.list);
    // The list is in logical pixels; the canvas multiplies by this scale.
    impl.canvas->SetScale(impl.pixelScale);
    impl.canvas->Draw(impl.list, impl.options.theme.background);
    SDL_RenderPresent(impl.renderer);
    return true;
}

void Window::WaitForWork(double maxSeconds) {
    auto& impl = *_impl;
    double wait = impl.pacer.SleepSeconds(impl.lastSignals, impl.drewLast, Now());
    // A negative maxSeconds sets no limit, and zero means no waiting at all.
    if (maxSeconds >= 0) wait = std::min(wait, maxSeconds);
    // Rounded up, since a wait of 0.4 ms cut down to 0 would make the loop spin until the time had
    // passed.
    auto ms = static_cast<int>(std::ceil(wait * 1000));
    if (ms <= 0) return;
    if (impl.options.offscreen) {
        // The offscreen driver cannot wait for events; only pushed events arrive there.
        SDL_PumpEvents();
        // Peeking leaves the events queued for the next PumpEvents. One pushed during the delay
        // below is noticed only when the delay ends.
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
        SDL_Delay(static_cast<Uint32>(ms));
        return;
    }
    // Passing null wakes on an event without taking it off the queue, so PumpEvents still gets it.
    SDL_WaitEventTimeout(nullptr, ms);
}

// False tells the caller to stop its loop. On a quit the scene is neither ticked nor drawn again.
bool Window::RunFrame(engine::Scene& scene) {
    bool quit = false;
    PumpEvents(scene, quit);
    if (quit) return false;
    Tick(scene);
    Draw(scene);
    WaitForWork();
    return true;
}

bool Window::SaveScreenshot(engine::Scene& scene, const std::string& pngPath, std::string* error) {
    // The scene is drawn anew offscreen instead of being read from the window. The scale stays 1,
    // so a 400 by 300 scene gives a picture of that size even on a high-density screen.
    SnapshotOptions options;
    options.theme = _impl->options.theme;
    return RenderToPng(scene, pngPath, error, options);
}

WindowStats Window::Stats() const {
    WindowStats stats;
    stats.framesDrawn = _impl->pacer.FramesDrawn();
    // This count lives in the canvas, so it starts from zero again after a device reset, while the
    // pacer's frame count goes on.
    stats.textRasterisations = _impl->canvas->Texts().Rasterisations();
    stats.pictureUploads = _impl->canvas->Pictures().Uploads();
    stats.vsync = _impl->vsync;
    stats.software = _impl->software;
    stats.pixelScale = _impl->pixelScale;
    return stats;
}

void Window::FlashAttention() {
    SDL_FlashWindow(_impl->window, SDL_FLASH_BRIEFLY);
}

} // namespace render

// Resizing the window: the scene takes the new size, lays its grid out with
// the columns the width holds and draws it, all in the turn of the loop that
// sees the new size.

#include <gtest/gtest.h>

#include <string>

#include <SDL2/SDL.h>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/EventSystem.h"
#include "engine/layout/GridLayoutGroup.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Image.h"
#include "render/Window.h"

namespace render {
namespace {

// The window this test opened: the newest SDL window of the process.
SDL_Window* NewestWindow() {
    SDL_Window* newest = nullptr;
    for (Uint32 id = 1; id < 256; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id)) newest = window;
    return newest;
}

TEST(WindowResize, TheNextTurnLaysOutAndDrawsTheNewSizeOnce) {
    WindowOptions options;
    options.offscreen = true;
    options.uiScale = 1;
    std::string error;
    auto window = Window::Open(options, &error);
    ASSERT_TRUE(window) << error;
    engine::Scene scene;
    engine::EnsureUi(scene);
    engine::Object* tiles = engine::ui::Panel(scene.Root(), "Tiles");
    engine::ui::FittedGrid(*tiles, 160, 100, 2, 5, {12, 12})->SetPadding({12, 12, 12, 0});
    for (int i = 0; i < 10; ++i) tiles->CreateChild("Tile" + std::to_string(i))->AddComponent<engine::Image>();
    auto turn = [&] {
        bool quit = false;
        window->PumpEvents(scene, quit);
        window->Tick(scene);
        window->Draw(scene);
    };
    turn();
    ASSERT_FLOAT_EQ(scene.ScreenWidth(), 390);
    EXPECT_FLOAT_EQ(tiles->Child(2)->WorldRect().y, 124) << "two to a row on the phone-sized window";

    SDL_Window* sdl = NewestWindow();
    ASSERT_NE(sdl, nullptr);
    SDL_SetWindowSize(sdl, 1280, 800);
    const long long drawn = window->Stats().framesDrawn;
    turn();
    EXPECT_FLOAT_EQ(scene.ScreenWidth(), 1280);
    EXPECT_FLOAT_EQ(scene.ScreenHeight(), 800);
    EXPECT_FLOAT_EQ(tiles->Child(4)->WorldRect().y, 12) << "five to a row in the same turn";
    EXPECT_FLOAT_EQ(tiles->Child(4)->WorldRect().x + tiles->Child(4)->WorldRect().width, 1280 - 12);
    EXPECT_EQ(window->Stats().framesDrawn, drawn + 1) << "the resized frame is drawn in that turn";
    turn();
    EXPECT_EQ(window->Stats().framesDrawn, drawn + 1) << "and only once";
}

} // namespace
} // namespace render

#pragma once
// The screen that covers the display during a loading pass and shows its
// progress. By default the loading panel of the GUI manager (defined with the
// panels), looked up once per run, at the first pass.

#include <functional>

#include "app/Bases/RunService.h"

class ILoadingScreen {
public:
    virtual ~ILoadingScreen() = default;
    // Shows the screen and then runs onShown; at once when there is no
    // screen or it is already shown.
    virtual void Show(std::function<void()> onShown) = 0;
    // The share of the pass done, 0 to 1.
    virtual void SetProgress(float value) = 0;
    // Hides the screen and then runs onHidden; at once when there is none.
    virtual void Hide(std::function<void()> onHidden) = 0;

    static ILoadingScreen& Default();
};

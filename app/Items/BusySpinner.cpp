/*
 * Lays out a ring of dots once in Awake and then, in each Update, recomputes their alpha from the
 * scene's unscaled time. No phase is stored between frames, so the pattern depends on the clock
 * alone.
 */
#include "app/Items/BusySpinner.h"

#include <cmath>
#include <numbers>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/widgets/Image.h"

void BusySpinner::Awake() {
    auto* object = GetObject();
    for (int i = 0; i < kDots; ++i) {
        double angle = 2 * std::numbers::pi * i / kDots;
        // Dot 0 sits at (0, -Radius); with a radius of 14, dot 2 has the angle pi/2 and lands at
        // (14, 0).
        float x = static_cast<float>(std::sin(angle)) * Radius, y = static_cast<float>(-std::cos(angle)) * Radius;
        auto* dot = object->CreateChild("Dot" + std::to_string(i));
        dot->Rect().SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        dot->Rect().SetOffsets({x - DotSize / 2, y - DotSize / 2}, {x + DotSize / 2, y + DotSize / 2});
        auto* image = dot->AddComponent<engine::Image>();
        image->SetCornerRadius(DotSize / 2);
        image->RaycastTarget = false;
        image->SetColor(DotColor);
        _dots.emplace_back(image);
    }
}

void BusySpinner::Update() {
    // The brightest dot goes round once a second; the others fade behind it.
    double head = std::fmod(GetScene().UnscaledTime() * kTurnsPerSecond * kDots, kDots);
    for (int i = 0; i < kDots; ++i) {
        auto* image = _dots[static_cast<std::size_t>(i)].Get();
        if (!image) continue;
        // Adding kDots keeps the distance from going negative: with head 1.5, dot 3 is 6.5 behind
        // and gets alpha 1 - 0.8 * 6.5 / 8 = 0.35.
        double behind = std::fmod(head - i + kDots, kDots);
        float alpha = static_cast<float>(1.0 - 0.8 * behind / kDots);
        image->SetColor(DotColor.WithAlpha(alpha));
    }
}

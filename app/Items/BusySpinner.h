#pragma once
// The busy overlay's spinner: a ring of dots whose brightness runs round while
// the overlay is shown.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/widgets/Color.h"

namespace engine {
class Image;
}

class BusySpinner : public engine::Behaviour {
public:
    static constexpr int kDots = 8;
    static constexpr double kTurnsPerSecond = 1.0;

    engine::Color DotColor{0.48f, 0.29f, 0.16f, 1};
    float Radius = 14;
    float DotSize = 6;

    void Awake() override;
    void Update() override;

private:
    std::vector<engine::Ref<engine::Image>> _dots;
};

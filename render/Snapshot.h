#pragma once
// The frame the window would show, drawn without any window or display: SDL's
// software renderer on a memory surface, the same drawing code as the window.
// The picture has the scene's screen size times the scale.

#include <string>

#include "render/Pixels.h"
#include "render/Theme.h"

namespace engine {
class Scene;
}

namespace render {

struct SnapshotOptions {
    float scale = 1;
    Theme theme;
};

// Runs the layout pass first when it is dirty. False and a reason when
// nothing can be drawn.
bool RenderToPixels(engine::Scene& scene, Pixels& out, std::string* error, const SnapshotOptions& options = {});
bool RenderToPng(engine::Scene& scene, const std::string& pngPath, std::string* error, const SnapshotOptions& options = {});

// What the offscreen renderer has done so far in this process.
struct RenderCounters {
    long long textRasterisations = 0;
    long long pictureUploads = 0;
};
RenderCounters OffscreenCounters();

} // namespace render

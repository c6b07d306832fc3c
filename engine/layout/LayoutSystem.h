#pragma once
// The layout pass. It runs in the layout stage of a frame when the scene's
// layout is dirty (idle frames cost nothing), and resolves the rect of every
// active object:
//   1. horizontal sizes bottom-up (texts, images, layout elements, groups),
//   2. horizontal placement top-down (anchors and offsets, groups, fitters,
//      scroll offsets),
//   3. and 4. the same vertically, with every width known, so wrapped texts
//      report their true heights.
// Aspect-ratio fitters that derive a width from a height adjust in step 4 and
// re-place their subtree horizontally.

namespace engine {
class Scene;
}

namespace engine::layout {

// Registers the pass with the scene once; later calls do nothing.
void EnsureLayoutSystem(Scene& scene);
// Runs the pass at once, dirty or not (the automation driver calls it before hit-testing).
void UpdateNow(Scene& scene);
// Runs the pass when the layout is dirty.
void UpdateIfDirty(Scene& scene);
// How many passes have run in this scene (tests check that idle frames run none).
long long PassCount(Scene& scene);

} // namespace engine::layout

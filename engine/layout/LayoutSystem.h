#pragma once
// The layout pass. It runs in the layout stage of a frame when something
// marked its layout dirty (idle frames cost nothing). A change is laid out
// from its layout root: the nearest ancestor whose rect does not follow from
// the changed object's sizes (a layout group that sizes or places its
// children by their sizes passes a change on to its own object). In each
// such subtree it resolves the rect of every active object:
//   1. horizontal sizes bottom-up (texts, images, layout elements, groups),
//   2. horizontal placement top-down (anchors and offsets, groups, fitters,
//      scroll offsets),
//   3. and 4. the same vertically, with every width known, so wrapped texts
//      report their true heights.
// Aspect-ratio fitters that derive a width from a height adjust in step 4 and
// re-place their subtree horizontally.
// A scroll view's content that only scrolled is not laid out again: its new
// offset becomes the content's translation (Object::WorldRect adds it).

#include <cstddef>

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

// What the last pass did, for tests that check what a change lays out again.
struct PassStats {
    std::size_t NodesLaidOut = 0;  // objects whose rects were resolved
    std::size_t ContentsMoved = 0; // scrolled contents placed by translation alone
};
PassStats LastPass(Scene& scene);

} // namespace engine::layout

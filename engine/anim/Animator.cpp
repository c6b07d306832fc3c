/*
 * Moves an object's rect offsets and canvas group alpha from a start pose to a clip's targets. A
 * trigger resolves to a clip name and goes through Play, which copies the clip, fixes the start
 * values and applies the first step; Update then adds the frame time and applies the eased
 * progress until the duration is reached. JumpToEnd uses the same Apply but leaves nothing
 * playing.
 */
#include "engine/anim/Animator.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "engine/widgets/CanvasGroup.h"

namespace engine {

float Ease(Easing easing, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (easing) {
    case Easing::Linear: return t;
    case Easing::EaseIn: return t * t;
    case Easing::EaseOut: return 1 - (1 - t) * (1 - t);
    // The two halves meet at 0.5: t = 0.25 gives 2 * 0.0625 = 0.125, and t = 0.75 gives 1 - 0.125
    // = 0.875.
    case Easing::EaseInOut: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    }
    return t;
}

void Animator::AddClip(AnimationClip clip) {
    for (auto& existing : _clips)
        if (existing.Name == clip.Name) {
            existing = std::move(clip);
            return;
        }
    _clips.push_back(std::move(clip));
}

// The pointer leads into _clips, so a later AddClip can replace the clip behind it or move the
// storage away.
const AnimationClip* Animator::FindClip(const std::string& name) const {
    for (auto& clip : _clips)
        if (clip.Name == name) return &clip;
    return nullptr;
}

void Animator::MapTrigger(std::string trigger, std::string clipName) { _triggers[std::move(trigger)] = std::move(clipName); }

void Animator::SetTrigger(const std::string& trigger) {
    auto it = _triggers.find(trigger);
    const std::string& clipName = it != _triggers.end() ? it->second : trigger;
    if (!FindClip(clipName)) {
        Debug::LogWarning("Animator on " + (GetObject() ? GetObject()->Path() : std::string("?")) + " has no clip for the trigger " + trigger);
        return;
    }
    Play(clipName);
}

void Animator::Play(const std::string& clipName) {
    const AnimationClip* clip = FindClip(clipName);
    if (!clip) {
        Debug::LogWarning("Animator has no clip named " + clipName);
        return;
    }
    _clip = *clip;
    // The start is captured once, because Apply overwrites the object's pose and reading it again
    // each frame would compound the easing.
    _fromRect = _clip.FromRect.value_or(CurrentPose());
    _fromAlpha = _clip.FromAlpha.value_or(CurrentAlpha());
    _elapsed = 0;
    _playing = true;
    Apply(0);
}

void Animator::Stop() { _playing = false; }

void Animator::JumpToEnd(const std::string& clipName) {
    const AnimationClip* clip = FindClip(clipName);
    if (!clip) return;
    _clip = *clip;
    _fromRect = CurrentPose();
    _fromAlpha = CurrentAlpha();
    _playing = false;
    Apply(1);
}

float Animator::Progress() const {
    if (!_playing) return _clip.Name.empty() ? 0.0f : 1.0f;
    return _clip.Duration > 0 ? static_cast<float>(std::min(1.0, _elapsed / _clip.Duration)) : 1.0f;
}

RectPose Animator::CurrentPose() const {
    const RectTransform& rt = GetObject()->Rect();
    return {rt.OffsetMin(), rt.OffsetMax()};
}

float Animator::CurrentAlpha() const {
    auto* group = GetObject()->GetComponent<CanvasGroup>();
    return group ? group->Alpha() : 1.0f;
}

void Animator::Apply(float t) {
    Object* object = GetObject();
    if (!object) return;
    float e = Ease(_clip.Ease, t);
    auto lerp = [e](float a, float b) { return a + (b - a) * e; };
    if (_clip.ToRect) {
        const RectPose& to = *_clip.ToRect;
        object->Rect().SetOffsets({lerp(_fromRect.OffsetMin.x, to.OffsetMin.x), lerp(_fromRect.OffsetMin.y, to.OffsetMin.y)},
                                  {lerp(_fromRect.OffsetMax.x, to.OffsetMax.x), lerp(_fromRect.OffsetMax.y, to.OffsetMax.y)});
    }
    if (_clip.ToAlpha) {
        auto* group = object->GetComponent<CanvasGroup>();
        if (!group) group = object->AddComponent<CanvasGroup>();
        group->SetAlpha(lerp(_fromAlpha, *_clip.ToAlpha));
    }
}

void Animator::Update() {
    if (!_playing) return;
    _elapsed += GetScene().DeltaTime();
    // A duration of zero or less ends on the first Update and never reaches the division below.
    bool done = _clip.Duration <= 0 || _elapsed >= _clip.Duration;
    Apply(done ? 1.0f : static_cast<float>(_elapsed / _clip.Duration));
    if (!done) return;
    // The flag is cleared and the name copied before the listeners run, so a listener may call
    // Play, which overwrites _clip, and the new clip keeps playing.
    _playing = false;
    std::string name = _clip.Name;
    OnClipEnd.Invoke(name);
}

} // namespace engine

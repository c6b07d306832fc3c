#pragma once
// Plays short clips on its object: a clip moves the rect's offsets (slides)
// and/or fades the alpha of the object's canvas group over a duration, in
// scaled time. Named triggers start clips (a trigger without a mapping starts
// the clip of the same name). A clip that leaves out its start pose starts
// from wherever the object is, so a slide out started halfway through a slide
// in moves back smoothly. OnClipEnd(name) runs when a clip reaches its end;
// a clip cut short by another one never reports its end.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/RectTransform.h"
#include "engine/events/ListenerList.h"

namespace engine {

struct RectPose {
    Vec2 OffsetMin{0, 0};
    Vec2 OffsetMax{0, 0};
    bool operator==(const RectPose&) const = default;
};

enum class Easing { Linear, EaseIn, EaseOut, EaseInOut };

struct AnimationClip {
    std::string Name;
    double Duration = 0.25; // seconds
    std::optional<RectPose> FromRect, ToRect;
    std::optional<float> FromAlpha, ToAlpha;
    Easing Ease = Easing::EaseInOut;
};

class Animator : public Behaviour {
public:
    void AddClip(AnimationClip clip);
    const AnimationClip* FindClip(const std::string& name) const;
    void MapTrigger(std::string trigger, std::string clipName);
    // Starts the clip the trigger maps to; a warning when there is none.
    void SetTrigger(const std::string& trigger);
    void Play(const std::string& clipName);
    // Stops where it is, without an end event.
    void Stop();
    // Puts the object at the clip's end pose at once (the resting state at start-up).
    void JumpToEnd(const std::string& clipName);

    bool IsPlaying() const { return _playing; }
    const std::string& CurrentClip() const { return _clip.Name; }
    // 0..1 through the current clip.
    float Progress() const;

    ListenerList<std::string> OnClipEnd;

    void Update() override;

private:
    void Apply(float t);
    RectPose CurrentPose() const;
    float CurrentAlpha() const;

    std::vector<AnimationClip> _clips;
    std::map<std::string, std::string> _triggers;
    AnimationClip _clip;
    RectPose _fromRect;
    float _fromAlpha = 1;
    double _elapsed = 0;
    bool _playing = false;
};

float Ease(Easing easing, float t);

} // namespace engine

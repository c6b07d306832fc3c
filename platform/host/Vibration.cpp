/*
 * Keeps the buzzer and the count together in one state per run. Vibrate counts and logs before it
 * calls the buzzer, so Count rises even when none is set.
 */
#include "platform/host/Vibration.h"

#include "engine/core/RunLocal.h"
#include "engine/log/Debug.h"

namespace platform {

namespace {

struct VibrationState {
    Vibration::Buzzer buzzer;
    int count = 0;
};

VibrationState& State() {
    static engine::RunLocal<VibrationState> state;
    return state.Get();
}

} // namespace

void Vibration::SetBuzzer(Buzzer buzzer) { State().buzzer = std::move(buzzer); }

void Vibration::Vibrate() {
    auto& state = State();
    ++state.count;
    engine::Debug::Log("[Vibration] Vibrate");
    if (state.buzzer) state.buzzer();
}

int Vibration::Count() { return State().count; }

} // namespace platform

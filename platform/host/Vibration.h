#pragma once
// A short buzz of the device. The desktop has no motor: the window asks for
// its user's attention instead (a flash of its task-bar entry) where the
// system offers that. Every buzz is logged ("[Vibration] Vibrate") and
// counted, so a headless run, which has neither, can tell one happened.

#include <functional>

namespace platform {

class Vibration {
public:
    // What a buzz really does. Headless there is nothing.
    using Buzzer = std::function<void()>;

    // An empty buzzer goes back to logging only. The buzzer belongs to the run.
    static void SetBuzzer(Buzzer buzzer);
    static void Vibrate();
    // Buzzes of this run.
    static int Count();
};

} // namespace platform

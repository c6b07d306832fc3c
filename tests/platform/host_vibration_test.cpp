// A buzz is logged and counted, goes to the buzzer the window put in place,
// and belongs to the run.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "platform/host/Vibration.h"

namespace {

using platform::Vibration;

// Matches by substring, and a line that holds the part twice still adds one.
int LinesWith(const engine::MemoryLogSink& log, const std::string& part) {
    int n = 0;
    for (auto& line : log.Lines())
        if (line.Text.find(part) != std::string::npos) ++n;
    return n;
}

TEST(Vibration, EachBuzzIsLoggedCountedAndHandedToTheBuzzerUntilItIsTakenAway) {
    auto log = std::make_shared<engine::MemoryLogSink>();
    // Sinks are registered outside any Scene, so the test takes its own off again at the end;
    // otherwise later tests would go on writing into this log.
    engine::Debug::AddSink(log);
    {
        engine::Scene run;
        int flashes = 0;
        Vibration::Vibrate(); // headless: logged only
        Vibration::SetBuzzer([&flashes] { ++flashes; });
        Vibration::Vibrate();
        Vibration::Vibrate();
        // An empty function takes the buzzer away. Of the four buzzes, the second and third reach
        // it, giving 2 flashes, while count and log reach 4.
        Vibration::SetBuzzer({});
        Vibration::Vibrate();
        EXPECT_EQ(flashes, 2);
        EXPECT_EQ(Vibration::Count(), 4);
        EXPECT_EQ(LinesWith(*log, "[Vibration] Vibrate"), 4);
    }
    engine::Debug::RemoveSink(log);
}

TEST(Vibration, ANewRunStartsWithoutBuzzesAndWithoutTheLastRunsBuzzer) {
    int flashes = 0;
    {
        engine::Scene run;
        Vibration::SetBuzzer([&flashes] { ++flashes; });
        Vibration::Vibrate();
    }
    // flashes lives outside both scenes, so a leftover buzzer would raise it to 2 here.
    engine::Scene next;
    EXPECT_EQ(Vibration::Count(), 0);
    Vibration::Vibrate();
    EXPECT_EQ(flashes, 1);
    EXPECT_EQ(Vibration::Count(), 1);
}

} // namespace

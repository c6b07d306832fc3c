/*
 * Runs scenes one after another against static holders and checks that a value set during one
 * scene's run does not reach the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/RunLocal.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

std::string& RunName() {
    // The static holder outlives both scenes; only the value inside is remade, here by the lambda.
    static RunLocal<std::string> name([] { return std::string("fresh"); });
    return name.Get();
}

int& RunCount() {
    static RunLocal<int> count;
    return count.Get();
}

} // namespace

TEST(RunLocalTest, KeepsItsValueWithinARunAndIsMadeAfreshWhenTheRunEnds) {
    {
        Scene first;
        EXPECT_EQ(RunName(), "fresh");
        EXPECT_EQ(RunCount(), 0);
        RunName() = "changed";
        RunCount() = 3;
        EXPECT_EQ(RunName(), "changed");
        EXPECT_EQ(RunCount(), 3);
    }
    Scene second;
    EXPECT_EQ(RunName(), "fresh");
    EXPECT_EQ(RunCount(), 0);
}

TEST(RunLocalTest, AnOwnedValueIsReleasedWhenTheRunEnds) {
    auto watched = std::make_shared<int>(7);
    std::weak_ptr<int> watch = watched;
    static RunLocal<std::shared_ptr<int>> held;
    {
        Scene scene;
        // Moving instead of copying leaves the holder as sole owner, so the weak pointer expires
        // once the holder lets go.
        held.Get() = std::move(watched);
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(held.Get(), nullptr);
}

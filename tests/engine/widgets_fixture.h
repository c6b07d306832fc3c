#pragma once
// Shared set-up of the widget, layout and input tests: a scene of 400x800
// pixels with its event system, and boxes placed at fixed screen rects.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "engine/input/EventSystem.h"
#include "engine/layout/LayoutSystem.h"
#include "engine/log/Debug.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace widgets_test {

using namespace engine;

inline bool LogHas(const MemoryLogSink& log, std::string_view part) {
    for (auto& line : log.Lines())
        if (line.Text.find(part) != std::string::npos) return true;
    return false;
}

class UiTest : public ::testing::Test {
protected:
    UiTest() {
        scene.SetScreenSize(400, 800);
        Debug::AddSink(log);
    }
    ~UiTest() override { Debug::RemoveSink(log); }

    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) scene.Tick(1.0 / 60);
    }
    // An object at a fixed rect of its parent (x, y from the parent's top-left).
    Object* Box(Object& parent, std::string name, Rect r) {
        Object* o = parent.CreateChild(std::move(name));
        o->Rect().SetFixed({0, 0}, {r.x, r.y}, {r.width, r.height});
        return o;
    }
    Image* ImageBox(Object& parent, std::string name, Rect r) { return Box(parent, std::move(name), r)->AddComponent<Image>(); }
    Button* ButtonBox(Object& parent, std::string name, Rect r, int* clicks) {
        Object* o = Box(parent, std::move(name), r);
        o->AddComponent<Image>();
        auto* button = o->AddComponent<Button>();
        if (clicks) button->OnClick.AddListener([clicks] { ++*clicks; });
        return button;
    }
    static Vec2 CenterOf(const Object* o) { return o->WorldRect().Center(); }
    void ClickAt(Vec2 p) {
        events.Click(p);
        Frames();
    }

    Scene scene;
    EventSystem& events = EventSystem::Of(scene);
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
};

} // namespace widgets_test

#pragma once
// A fresh run of the app's screen framework for one test: a scene, "Panel
// Parent", the GuiManager with a registry of small panel templates, and an
// in-memory log.

#include <memory>
#include <string>
#include <vector>

#include "app/Layout/LayoutRegistry.h"
#include "app/Managers/GuiManager.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"

namespace testing_app {

class AppTestRun {
public:
    AppTestRun();
    ~AppTestRun();

    engine::Scene& Scene() { return *_scene; }
    engine::MemoryLogSink& Log() { return *_log; }
    Dunmarel::Assets::Scripts::Managers::GuiManager& Gui() { return *_gui; }

    // Registers a panel template that builds an object named after the class
    // with that panel component (and an image, so the fade has something to tint).
    template <class T>
    void AddPanel() {
        _gui->PanelTemplates.push_back({T().ClassName(), [](engine::Object& parent) {
                                            engine::Object* root = parent.CreateChild(T().ClassName());
                                            AddCover(*root);
                                            root->AddComponent<T>();
                                            return root;
                                        }});
    }
    // The standard set: fade cover, busy overlay, loading screen, bars, home and sign-in.
    void AddFrameworkPanels();
    void InitializeGui() { _gui->Initialize(); }

    void Frames(int n);
    void Seconds(double s);

private:
    static void AddCover(engine::Object& root);
    std::unique_ptr<engine::Scene> _scene;
    std::shared_ptr<engine::MemoryLogSink> _log;
    Dunmarel::Assets::Scripts::Managers::GuiManager* _gui = nullptr;
};

} // namespace testing_app

#pragma once
// One run of the shop client: the scene, the start-up hierarchy ("Panel
// Parent" and the service objects with their configured settings) and the
// settings they come from. Building it checks the settings; Start() creates
// the services, and MainManager's creation hook runs the start-up sequence.

#include <memory>
#include <string>

#include "app/Startup/AppSettings.h"
#include "engine/core/Scene.h"

struct ShopAppOptions {
    std::string DataDirectory;
};

class ShopApp {
public:
    // Throws SettingsError when the settings name a template, panel or action
    // that does not exist, or hold a value of the wrong kind.
    ShopApp(AppSettings settings, ShopAppOptions options);
    ~ShopApp();

    engine::Scene& Scene() { return *_scene; }
    const AppSettings& Settings() const { return _settings; }
    void Start();

private:
    void CheckSettings() const;
    void BuildHierarchy();

    AppSettings _settings;
    ShopAppOptions _options;
    std::unique_ptr<engine::Scene> _scene;
};

/*
 * Builds a bare scene with a memory log, a "Panel Parent" and a GuiManager, and gathers panel
 * templates for that manager. Scene time moves in fixed steps of 1/60 second, through Frames() or
 * Seconds().
 */
#include "AppTestRun.h"

#include "app/Panels/BottomPanel.h"
#include "app/Panels/BusyPanel.h"
#include "app/Panels/FaderPanel.h"
#include "app/Panels/HomePanel.h"
#include "app/Panels/LoadingPanel.h"
#include "app/Panels/LoginPanel.h"
#include "app/Panels/TopPanel.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Slider.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace testing_app {

AppTestRun::AppTestRun() : _scene(std::make_unique<engine::Scene>()), _log(std::make_shared<engine::MemoryLogSink>()) {
    engine::Debug::AddSink(_log);
    _scene->Root().CreateChild("Panel Parent");
    _gui = _scene->Root().CreateChild("GuiManager")->AddComponent<GuiManager>();
}

AppTestRun::~AppTestRun() {
    // The scene goes before the sink, so lines logged while its objects are torn down still reach
    // the log.
    _scene.reset();
    engine::Debug::RemoveSink(_log);
}

void AppTestRun::AddCover(engine::Object& root) { root.AddComponent<engine::Image>(); }

void AppTestRun::AddFrameworkPanels() {
    AddPanel<TopPanel>();
    AddPanel<BottomPanel>();
    AddPanel<HomePanel>();
    AddPanel<LoginPanel>();
    // Written out instead of using AddPanel() because LoadingBarSlider has to point at a child
    // slider.
    _gui->PanelTemplates.push_back({"LoadingPanel", [](engine::Object& parent) {
                                        auto* root = parent.CreateChild("LoadingPanel");
                                        auto* panel = root->AddComponent<LoadingPanel>();
                                        panel->LoadingBarSlider = root->CreateChild("LoadingBarSlider")->AddComponent<engine::Slider>();
                                        return root;
                                    }});
    AddPanel<BusyPanel>();
    AddPanel<FaderPanel>();
}

void AppTestRun::Frames(int n) {
    for (int i = 0; i < n; ++i) _scene->Tick(1.0 / 60);
}

void AppTestRun::Seconds(double s) {
    // The 1e-9 of slack absorbs rounding: if 60 steps add up to just under 1, Seconds(1) does not
    // run a 61st.
    double until = _scene->Time() + s;
    while (_scene->Time() < until - 1e-9) _scene->Tick(1.0 / 60);
}

} // namespace testing_app

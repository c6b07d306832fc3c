/*
 * Builds a populated shop screen once, so a benchmark's timed loop pays only for the operation it
 * measures. The constructor works in order: settings and global registries, then the scene and its
 * panels, then records, pictures and a first layout pass. The records go into the static
 * ShopItemDatabase, through which benchmarks reach them to show tiles, while the scene belongs to
 * the object.
 */
#pragma once
// The signed-in frame of the app as the catalogue benchmarks measure it: the
// default settings file's theme, templates and configured entries, the real
// panels (home, shop, bars, busy overlay, fade cover) under "Panel Parent",
// and a catalogue of generated records whose pictures have arrived.

#include <functional>
#include <memory>
#include <string>

#include "app/Layout/LayoutRegistry.h"
#include "app/Layout/PanelSettings.h"
#include "app/Layout/Theme.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/GuiManager.h"
#include "app/Panels/ShopPanel.h"
#include "app/Records/ShopItemData.h"
#include "app/Startup/AppSettings.h"
#include "engine/assets/Texture.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutSystem.h"
#include "engine/text/TextMeasure.h"
#include "engine/widgets/Templates.h"

namespace bench_catalogue {

inline const char* Categories[] = {"Male", "Female", "Kids"};

class CatalogueScene {
public:
    // fill may give each generated record other texts before the tiles are built.
    explicit CatalogueScene(int items, std::function<void(ShopItemData&, int)> fill = {}) {
        auto settings = AppSettings::Load(std::string(DUNMAREL_SOURCE_DIR) + "/config/dunmarel.json");
        RegisterAllLayouts();
        PanelSettings::SetForRun(settings.Root());
        Theme::SetCurrent(Theme::FromJson(settings.Section("Theme")));
        // Reads the fonts from the current theme, so it has to follow SetCurrent.
        engine::text::SetFontFiles(Theme::Current().FontFile, Theme::Current().BoldFontFile);
        scene = std::make_unique<engine::Scene>();
        engine::layout::EnsureLayoutSystem(*scene);
        scene->Root().CreateChild("Panel Parent")->Rect().StretchToParent();
        gui = scene->Root().CreateChild("GuiManager")->AddComponent<Dunmarel::Assets::Scripts::Managers::GuiManager>();
        auto& registry = engine::TemplateRegistry::Global();
        for (auto& name : settings.Section("GuiManager")["TemplateList"]) gui->TemplateList.push_back(*registry.Find(name.get<std::string>()));
        for (const char* name : {"HomePanel", "ShopPanel", "ShopItemDetailPanel", "BottomPanel", "TopPanel", "BusyPanel", "FaderPanel"})
            gui->PanelTemplates.push_back(*registry.Find(name));
        gui->Initialize();

        std::vector<std::shared_ptr<ShopItemData>> records;
        std::shared_ptr<engine::Texture> pictures[6];
        // Six pictures of equal width and different heights, 256 to 416 pixels, are shared by all
        // records.
        for (int i = 0; i < 6; ++i)
            pictures[i] = engine::SolidTexture(256, 256 + 32 * i, 0x7b4b2aff + static_cast<std::uint32_t>(i) * 0x1a2b0000, "icon.jpg");
        for (int i = 0; i < items; ++i) {
            auto item = std::make_shared<ShopItemData>();
            // Starting at 100000 keeps the ids equally long up to 900,000 items and lets a caller
            // rebuild the id of record i.
            item->ItemId = "Item" + std::to_string(100000 + i);
            item->ItemName = "Kemeja Flanel Kotak " + std::to_string(i);
            // Categories alternate by index: of 1,000 items, 334 are Male and 333 each Female and
            // Kids.
            item->ItemCategory = Categories[i % 3];
            item->Favorite = i % 7 == 3;
            item->ItemPrice = 99000 + 1000 * (i % 50);
            // Runs after the defaults are set, so it can override any of them.
            if (fill) fill(*item, i);
            records.push_back(item);
        }
        auto& store = FirebaseDatabaseManager::ShopItemDatabase();
        store.List = records;
        // The listeners are moved out before they run, so they do not stay in the static store for
        // the next scene's load.
        auto listeners = store.OnDatabaseLoaded;
        store.OnDatabaseLoaded.RemoveAllListeners();
        listeners.Invoke();
        for (int i = 0; i < items; ++i) records[static_cast<std::size_t>(i)]->OnPictureRetrieved(pictures[i % 6]);
        Shop()->SetCategory("Male");
        gui->ShowPanelOnly("Shop Panel", true, nullptr);
        // Settles the initial layout here, outside the timed loop.
        engine::layout::UpdateNow(*scene);
    }
    ~CatalogueScene() { scene.reset(); }

    ShopPanel* Shop() const { return gui->GetPanel<ShopPanel>(); }

    std::unique_ptr<engine::Scene> scene;
    // Points at a component inside the scene, so it is valid only while the scene lives.
    Dunmarel::Assets::Scripts::Managers::GuiManager* gui = nullptr;
};

} // namespace bench_catalogue

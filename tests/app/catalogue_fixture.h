#pragma once
// A run of the signed-in frame with the real templates: the home screen, the
// shop panel, both bars with the side menu, the busy overlay and the fade
// cover, configured from a small settings text, over a catalogue put into the
// catalogue store by hand (records without picture address, so nothing goes
// to the network unless a test gives addresses).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AppTestRun.h"

struct ShopItemData;
class BottomPanel;
class HomePanel;
class ShopPanel;
class TopPanel;
class ShopItem;

namespace testing_app {

// The catalogue settings the tests use: four side-menu entries, three bottom
// buttons (the second with the hot-offer action, the third with a counter),
// two home tiles.
nlohmann::ordered_json CatalogueSettings();

// A catalogue record: id, category, hot offer or not.
std::shared_ptr<ShopItemData> Item(const std::string& id, const std::string& category, bool favorite, int price = 100000);

class CatalogueRun {
public:
    // addPanels may register more panels before the registry is built.
    explicit CatalogueRun(nlohmann::ordered_json settings = CatalogueSettings(), std::function<void(AppTestRun&)> addPanels = {});

    AppTestRun& App() { return _app; }
    TopPanel& Top();
    BottomPanel& Bottom();
    HomePanel& Home();
    ShopPanel& Shop();
    engine::Object& Find(const std::string& path);

    // Puts the records into the catalogue store and raises its load listeners.
    void LoadCatalogue(std::vector<std::shared_ptr<ShopItemData>> records);
    // The ids of the records whose tiles are visible (active themselves), in catalogue order.
    std::vector<std::string> VisibleTiles();
    // Clicks a button through its OnClick the way the driver's click does.
    void Click(const std::string& path);

private:
    AppTestRun _app;
};

} // namespace testing_app

// Adding to the cart in the headless client against the local backend on
// loopback: the customer signed in at the home screen, the item detail open
// with one piece entered; each run presses "Add to Cart" and runs frames
// until the bottom bar's counter shows the new number of lines (the cart
// stored whole by the backend, its durable commit included). Frames come as
// the headless runner paces them: every millisecond while a request is
// outstanding. The busy overlay's fade after the save is not part of it.
// Counters: the median and the slowest run, in milliseconds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/Items/SizeQuantityItem.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Managers/GuiManager.h"
#include "app/Managers/LoadingManager.h"
#include "app/Panels/ShopItemDetailPanel.h"
#include "app/Records/UserData.h"
#include "app/Startup/ShopApp.h"
#include "app/Utilities/Utility.h"
#include "backend/Backend.h"
#include "backend/admin/AdminSecret.h"
#include "backend/admin/ClientConfig.h"
#include "engine/core/Scene.h"
#include "engine/runner/HeadlessRunner.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "firebase/auth/AuthClient.h"
#include "platform/files/Paths.h"
#include "platform/http/HttpClient.h"

namespace {

using Clock = std::chrono::steady_clock;
using Dunmarel::Assets::Scripts::Utilities::Utility;

constexpr const char* kKey = "bench-cart-key";

// A backend with a small catalogue and one account, and a data directory
// whose saved sign-in names that account.
class SignedInShop {
public:
    SignedInShop() {
        _folder = std::filesystem::temp_directory_path() / ("dunmarel-bench-cart-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_folder);
        backend::BackendOptions options;
        options.dataDir = _folder / "backend";
        options.seedDemoShop = false;
        options.log = [](const std::string&) {};
        _server = std::make_unique<backend::Backend>(options);
        _server->Start();
        firebase = backend::admin::ClientConfig(_server->BaseUrl(), nlohmann::json::object());

        engine::Scene scene;
        FirebaseServices::Configure(firebase::FirebaseConfig::FromJson(firebase), (_folder / "setup").string());
        nlohmann::json node = nlohmann::json::object();
        for (int i = 0; i < 50; ++i) {
            std::string id = "Item" + std::to_string(100000 + i);
            node[id] = {{"ItemId", id},
                        {"ItemName", "Kemeja Flanel " + std::to_string(i)},
                        {"ItemCategory", i % 2 ? "Male" : "Female"},
                        {"ItemPrice", 150000 + i},
                        {"SizeQuantity", {{{"Size", "S"}, {"Quantity", 100000}}, {{"Size", "M"}, {"Quantity", 100000}}}}};
        }
        platform::HttpRequest put = platform::HttpRequest::Put(_server->BaseUrl() + "/.admin/db/ShopItemData", node.dump(), "application/json");
        put.Headers.emplace_back("Authorization", "Bearer " + backend::admin::ReadSecret(_folder / "backend"));
        bool stored = false;
        platform::HttpClient::ForScene(scene).Start(put, [&](const platform::HttpResponse&) { stored = true; });
        auto signUp = FirebaseServices::Auth().SignUp("ana@example.com", "ana-pass-1");
        while (!stored || !signUp.IsCompleted()) scene.Tick(1.0 / 60);
        if (!signUp.IsCompletedSuccessfully()) throw std::runtime_error("the benchmark account could not be made");

        auto dir = _folder / "data";
        std::filesystem::create_directories(dir);
        platform::Paths::SetDataDirectory(dir.string());
        Utility::SetEncryptionKeySource([] { return Utility::Bytes(kKey, kKey + std::char_traits<char>::length(kKey)); });
        UserData saved;
        saved.SetEmail("ana@example.com");
        saved.SetPassword("ana-pass-1");
        dataDir = dir.string();
    }
    ~SignedInShop() {
        _server->Stop();
        std::filesystem::remove_all(_folder);
    }

    nlohmann::json firebase;
    std::string dataDir;

private:
    std::filesystem::path _folder;
    std::unique_ptr<backend::Backend> _server;
};

void BM_AddToCartUntilTheCounterShowsIt(benchmark::State& state) {
    ::setenv("DUNMAREL_ENCRYPTION_KEY", kKey, 1);
    SignedInShop shop;
    auto settings = AppSettings::Load(std::string(DUNMAREL_SOURCE_DIR) + "/config/dunmarel.json");
    settings.SetSection("Firebase", shop.firebase);
    auto app = std::make_unique<ShopApp>(settings, ShopAppOptions{shop.dataDir});
    app->Start();
    engine::HeadlessRunner runner(app->Scene());
    auto* home = app->Scene().Find("Panel Parent/HomePanel");
    auto* busy = app->Scene().Find("Panel Parent/BusyPanel");
    for (int n = 0; n < 100000 && !(home->ActiveSelf() && !LoadingManager::IsLoading() && FirebaseDatabaseManager::CartItemDatabase().UserCart); ++n)
        runner.RunFrame();
    runner.RunFor(2);
    auto* counter = app->Scene().Find("Panel Parent/BottomPanel/ButtonParent/Cart/Counter/CounterText");
    auto& carts = FirebaseDatabaseManager::CartItemDatabase();
    auto& catalogue = FirebaseDatabaseManager::ShopItemDatabase().List;
    if (!home->ActiveSelf() || !carts.UserCart || !counter || catalogue.empty()) {
        state.SkipWithError("the signed-in home screen with its cart was not reached");
        return;
    }
    auto* counterText = counter->GetComponent<engine::Text>();
    std::vector<double> runs;
    for (auto _ : state) {
        state.PauseTiming();
        // The item's tile would open the detail the same way.
        ShopItemDetailPanel::Open(catalogue[runs.size() % catalogue.size()]);
        auto* detail = Dunmarel::Assets::Scripts::Managers::GuiManager::Instance()->GetPanel<ShopItemDetailPanel>();
        if (!detail || detail->Rows().empty()) {
            state.SkipWithError("the item detail did not open");
            break;
        }
        detail->Rows()[0].Get()->TotalOrderInputField.Get()->SetText("1");
        const std::string expected = std::to_string(carts.UserCart->Count() + 1);
        auto* button = detail->AddToCartButton.Get();
        state.ResumeTiming();
        const auto began = Clock::now();
        button->Press();
        for (int n = 0; n < 100000 && counterText->GetText() != expected; ++n) runner.RunFrame();
        runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
        state.PauseTiming();
        if (counterText->GetText() != expected) {
            state.SkipWithError("the counter did not follow the save");
            break;
        }
        for (int n = 0; n < 100000 && busy->ActiveSelf(); ++n) runner.RunFrame();
        state.ResumeTiming();
    }
    std::sort(runs.begin(), runs.end());
    if (!runs.empty()) {
        state.counters["median_ms"] = runs[runs.size() / 2];
        state.counters["max_ms"] = runs.back();
        state.counters["lines"] = static_cast<double>(carts.UserCart->Count());
    }
    app.reset();
    ::unsetenv("DUNMAREL_ENCRYPTION_KEY");
}
BENCHMARK(BM_AddToCartUntilTheCounterShowsIt)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

BENCHMARK_MAIN();

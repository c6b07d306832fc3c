// The profile screen of a signed-in headless client against the local
// backend on loopback (its courier-cost service included):
//  - a profile with a delivery region arriving at the screen, to every field
//    filled and the three region lists loaded and preselected (the screen is
//    shown at the same time); the stored region alternates between two
//    provinces so that every round asks for the cities and subdistricts again;
//  - a 5 MB JPEG chosen as the picture: checked, uploaded, its address
//    saved into the profile, downloaded and shown.
// Frames run by the headless runner (1 ms apart while a request is out); the
// fades of the busy overlay are not waited for.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Managers/GuiManager.h"
#include "app/Managers/LoadingManager.h"
#include "app/Panels/ProfilePanel.h"
#include "app/Records/ProfileData.h"
#include "app/Records/UserData.h"
#include "app/Startup/ShopApp.h"
#include "app/Utilities/Utility.h"
#include "backend/Backend.h"
#include "backend/admin/ClientConfig.h"
#include "backend/common/Jpeg.h"
#include "engine/core/Scene.h"
#include "engine/runner/HeadlessRunner.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/Image.h"
#include "firebase/auth/AuthClient.h"
#include "platform/files/Paths.h"

namespace {

using Clock = std::chrono::steady_clock;
using Dunmarel::Assets::Scripts::Managers::GuiManager;
using Dunmarel::Assets::Scripts::Utilities::Utility;

// The same key goes to the environment before the backend starts and to the client's key source,
// so both sides of the run use one value.
constexpr const char* kKey = "bench-profile-key";

// The ids are written into the profile, while the names are compared with the drop-down texts.
// Both must therefore match what the courier service delivers, letter for letter, or a round never
// finishes.
struct Region {
    int ProvinceId, CityId, SubdistrictId;
    const char *Province, *City, *Subdistrict;
};
const Region kRegions[] = {{1, 17, 259, "Bali", "Kabupaten Badung", "Kuta"},
                           {5, 501, 6981, "DI Yogyakarta", "Kota Yogyakarta", "Danurejan"}};

double Milliseconds(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// A backend with one account and a client signed in with it, on the home screen.
class SignedInClient {
public:
    // The order matters: the backend starts first because its base URL goes into both client
    // configurations. The account is made next, and only then does the app start, with the sign-in
    // already saved.
    SignedInClient() {
        _folder = std::filesystem::temp_directory_path() / ("dunmarel-bench-profile-" + std::to_string(::getpid()));
        // A process id can come round again, so a folder left by an earlier run is cleared before
        // use.
        std::filesystem::remove_all(_folder);
        ::setenv("DUNMAREL_ENCRYPTION_KEY", kKey, 1);
        backend::BackendOptions options;
        options.dataDir = _folder / "backend";
        options.seedDemoShop = false;
        options.log = [](const std::string&) {};
        _server = std::make_unique<backend::Backend>(options);
        _server->Start();
        // Used for the sign-up below and again in the app's settings, so the account is made in
        // the same backend the app signs in to.
        const auto firebase = backend::admin::ClientConfig(_server->BaseUrl(), nlohmann::json::object());
        {
            // A short-lived scene drives the sign-up, since the request completes over ticks and
            // no app is running yet. It ends with this block, before the app brings its own.
            engine::Scene scene;
            FirebaseServices::Configure(firebase::FirebaseConfig::FromJson(firebase), (_folder / "setup").string());
            auto signUp = FirebaseServices::Auth().SignUp("ana@example.com", "ana-pass-1");
            while (!signUp.IsCompleted()) scene.Tick(1.0 / 60);
            if (!signUp.IsCompletedSuccessfully()) throw std::runtime_error("the benchmark account could not be made");
        }
        const auto data = _folder / "data";
        std::filesystem::create_directories(data);
        platform::Paths::SetDataDirectory(data.string());
        // The range stops before the terminating zero, so the key is exactly the characters of
        // kKey.
        Utility::SetEncryptionKeySource([] { return Utility::Bytes(kKey, kKey + std::char_traits<char>::length(kKey)); });
        // These must equal the email and password signed up above. Nothing later types them in:
        // the app has to reach the home screen from the saved sign-in alone.
        UserData saved;
        saved.SetEmail("ana@example.com");
        saved.SetPassword("ana-pass-1");

        auto settings = AppSettings::Load(std::string(DUNMAREL_SOURCE_DIR) + "/config/dunmarel.json");
        settings.SetSection("Firebase", firebase);
        settings.SetSection("CourierManager", backend::admin::CourierClientConfig(_server->BaseUrl(), _server->CourierApiKey()));
        _app = std::make_unique<ShopApp>(settings, ShopAppOptions{data.string()});
        _app->Start();
        runner = std::make_unique<engine::HeadlessRunner>(_app->Scene());
        auto* home = Scene().Find("Panel Parent/HomePanel");
        auto* loading = Scene().Find("Panel Parent/LoadingPanel");
        // RunUntil can also end at its frame limit, which is why the result is tested again below
        // before the benchmark starts.
        RunUntil([&] { return home->ActiveSelf() && !loading->ActiveSelf() && !LoadingManager::IsLoading(); });
        panel = GuiManager::Instance()->GetPanel<ProfilePanel>();
        if (!home->ActiveSelf() || !panel || !FirebaseAuthenticationManager::Instance()->ProfileData)
            throw std::runtime_error("the client did not reach the home screen signed in");
    }
    // The runner works on the app's scene, so it must go first. Left to the members' own order it
    // would go last, as it is declared before _app. The folder is removed once the backend that
    // keeps its data there has stopped.
    ~SignedInClient() {
        runner.reset();
        _app.reset();
        _server->Stop();
        std::filesystem::remove_all(_folder);
        ::unsetenv("DUNMAREL_ENCRYPTION_KEY");
    }

    engine::Scene& Scene() { return _app->Scene(); }
    const std::filesystem::path& Folder() const { return _folder; }
    // Runs frames until done() or 100,000 frames; the frames it took.
    template <class Done>
    int RunUntil(Done done) {
        // The condition is tested before each frame, so one that already holds costs 0 frames. A
        // return of 100,000 does not tell success from giving up, so callers check the condition
        // again.
        int frames = 0;
        while (!done() && frames < 100000) {
            runner->RunFrame();
            ++frames;
        }
        return frames;
    }

    std::unique_ptr<engine::HeadlessRunner> runner;
    // Not owned here: it belongs to the app and is valid only until the destructor resets _app.
    ProfilePanel* panel = nullptr;

private:
    std::filesystem::path _folder;
    std::unique_ptr<backend::Backend> _server;
    std::unique_ptr<ShopApp> _app;
};

bool Shows(const engine::Dropdown& dropdown, const char* text) {
    const int value = dropdown.Value();
    // Entry 0 never counts as a selection, and the upper bound guards the lookup while a list is
    // still short or empty.
    return value > 0 && value < static_cast<int>(dropdown.Options().size()) && dropdown.Options()[static_cast<std::size_t>(value)].Text == text;
}

// The three drop-downs on the region's entries, and the region's ids chosen.
bool Preselected(const ProfilePanel& panel, const Region& region) {
    return Shows(*panel.ProvinceDropdown, region.Province) && Shows(*panel.CityDropdown, region.City) &&
           Shows(*panel.SubdistrictDropdown, region.Subdistrict) && panel.ChosenProvinceId() == region.ProvinceId &&
           panel.ChosenCityId() == region.CityId && panel.ChosenSubdistrictId() == region.SubdistrictId;
}

void BM_ProfileArrivesToRegionsPreselected(benchmark::State& state) {
    SignedInClient client;
    auto* panel = client.panel;
    auto profile = FirebaseAuthenticationManager::Instance()->ProfileData;
    double frames = 0;
    int round = 0;
    for (auto _ : state) {
        // Rounds 0, 2, 4 take Bali and 1, 3, 5 Yogyakarta. All ids and names differ between the
        // two, so the previous round's selection cannot satisfy Preselected at once.
        const Region& region = kRegions[round++ % 2];
        profile->ProvinceId = region.ProvinceId;
        profile->CityId = region.CityId;
        profile->SubdistrictId = region.SubdistrictId;
        GuiManager::Instance()->ShowPanelOnly("Profile Panel", true, nullptr);
        panel->OnProfileDataUpdated(profile);
        frames += client.RunUntil([&] { return Preselected(*panel, region); });
        if (!Preselected(*panel, region)) state.SkipWithError("the region was not preselected");
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
// Real time is used because much of a round is spent waiting for replies, which this thread's CPU
// time would miss.
BENCHMARK(BM_ProfileArrivesToRegionsPreselected)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

// A JPEG of noise, which hardly compresses, of about the asked size.
std::string NoiseJpeg(std::size_t bytes) {
    // The fixed seed gives the same picture on each run, so results stay comparable.
    std::mt19937 random(7);
    auto encode = [&](int side) {
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(side) * side * 3);
        for (auto& b : rgb) b = static_cast<std::uint8_t>(random());
        return backend::jpeg::Encode(side, side, rgb, 90);
    };
    const int trial = 1000;
    // Bytes per pixel are measured on a trial picture, then the side is solved from them. If the
    // trial gave 1.25, 5,000,000 bytes would need 4,000,000 pixels, a side of 2000.
    const double perPixel = static_cast<double>(encode(trial).size()) / (trial * trial);
    return encode(static_cast<int>(std::sqrt(static_cast<double>(bytes) / perPixel)));
}

void BM_FiveMegabyteJpegUploadedAndShown(benchmark::State& state) {
    SignedInClient client;
    auto* panel = client.panel;
    const std::string jpeg = NoiseJpeg(5000000);
    const auto path = client.Folder() / "picture.jpg";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // panel is given its path.
    std::ofstream(path, std::ios::binary) << jpeg;
    GuiManager::Instance()->ShowPanelOnly("Profile Panel", true, nullptr);
    auto* busy = client.Scene().Find("Panel Parent/BusyPanel");
    double frames = 0;
    for (auto _ : state) {
        // Each round sends the same file, so arrival is recognised by a new sprite object, not by
        // different pixels.
        const auto before = panel->ProfilePictureImage->GetSprite();
        panel->OnFileSelected(path.string());
        frames += client.RunUntil([&] { return panel->ProfilePictureImage->GetSprite() != before; });
        if (panel->ProfilePictureImage->GetSprite() == before) state.SkipWithError("the picture was not shown");
        state.PauseTiming();
        // The overlay is allowed to finish off the clock, so the next round does not begin under
        // it. These frames are left out of the counter too.
        client.RunUntil([&] { return !busy || !busy->ActiveSelf(); });
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    // The real size is reported because NoiseJpeg only comes near the size asked for.
    state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(BM_FiveMegabyteJpegUploadedAndShown)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

// The chat with the shop, measured on the app tests' run of the app against
// the local backend, with the real push client holding its delivery stream.
//
// BM_ShopReplyReachesOpenChat: the shop answers the way `dunmarel-backend
// chat reply` does (the same verb code: the message stored at Message/<id>
// through the running backend's admin endpoint, then pushed to the customer's
// device with the server key), from a thread of its own, out of step with
// the frames; the customer's app runs the open chat at 60 frames a second.
// Measured from just before the shop's reply to the end of the frame in
// which the answer's row is in the chat, the database look-up included.
//
// BM_OpenChatOf2000Messages: the chat is opened on a conversation of 2,000
// messages: the rows are built, the frame's routines scroll to the newest,
// the layout pass runs and the frame is drawn with SDL's software renderer
// at 390 x 844. The time per iteration is from the open to the drawn frame.

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "app/Items/MessageItem.h"
#include "app/Layout/LayoutRegistry.h"
#include "app/Layout/PanelSettings.h"
#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/FirebaseMessagingManager.h"
#include "app/Managers/FirebaseRemoteConfigManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Managers/PushMessagingService.h"
#include "app/Panels/ChatPanel.h"
#include "app/Records/Message.h"
#include "app/Startup/AppSettings.h"
#include "backend/admin/ChatVerbs.h"
#include "backend/admin/ShopData.h"
#include "backend/admin/ShopPush.h"
#include "engine/layout/LayoutSystem.h"
#include "engine/widgets/ScrollRect.h"
#include "engine/widgets/Templates.h"
#include "engine/widgets/Text.h"
#include "firebase/messaging/MessagingClient.h"
#include "render/DrawList.h"
#include "render/SdlCanvas.h"
#include "tests/app/backend_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The chat screen and its row template placed the way the app places them.
ChatPanel& PlaceChat(testing_app::AppTestRun& app) {
    static const auto settings = AppSettings::Load(std::string(DUNMAREL_SOURCE_DIR) + "/config/dunmarel.json");
    RegisterAllLayouts();
    PanelSettings::SetForRun(settings.Root());
    auto& registry = engine::TemplateRegistry::Global();
    app.Gui().TemplateList.push_back(*registry.Find("MessageItem"));
    app.Gui().PanelTemplates.push_back(*registry.Find("ChatPanel"));
    app.InitializeGui();
    return *app.Gui().GetPanel<ChatPanel>();
}

template <class T>
bool StartService(testing_app::BackendTestRun& run, const char* name) {
    auto* service = run.App().Scene().Root().CreateChild(name)->AddComponent<T>();
    bool ready = false;
    service->OnInitialized().AddListener([&] { ready = true; });
    service->Initialize();
    return run.PumpUntil([&] { return ready; }, 30);
}

bool HasRow(const ChatPanel& chat, const std::string& text) {
    for (auto it = chat.MessageItemList.rbegin(); it != chat.MessageItemList.rend(); ++it)
        if (auto* row = it->Get(); row && row->MessageValueText && row->MessageValueText->GetText() == text) return true;
    return false;
}

struct Reply {
    std::string text;
    Clock::time_point sentAt;
    double verbMs = 0; // until the shop's reply was stored and pushed
    bool sent = false;
    bool seen = false;
};

void BM_ShopReplyReachesOpenChat(benchmark::State& state) {
    const int replies = static_cast<int>(state.range(0));
    testing_app::BackendTestRun run;
    auto& chat = PlaceChat(run.App());
    run.InitializeDatabaseManager();
    push_messaging::Install(&FirebaseServices::Messaging());
    auto* messaging = run.App().Scene().Root().CreateChild("FirebaseMessagingManager")->AddComponent<FirebaseMessagingManager>();
    if (!StartService<FirebaseRemoteConfigManager>(run, "FirebaseRemoteConfigManager")) throw std::runtime_error("no remote configuration");
    bool ready = false;
    messaging->OnInitialized().AddListener([&] { ready = true; });
    messaging->Initialize();
    const std::string me = run.SignUp("bench-chat@example.com");
    if (!run.PumpUntil([&] { return ready && !messaging->RegistrationToken.empty() && FirebaseServices::Messaging().IsConnected(); }, 30))
        throw std::runtime_error("the push client did not connect");
    // The profile the shop's reply looks up: this device's token.
    run.AdminPut("ProfileData/" + me, {{"_id", me}, {"_userName", "Bench"}, {"MessengerRegistrationToken", messaging->RegistrationToken}});
    chat.SetActive(true);

    std::vector<Reply> plan(static_cast<std::size_t>(replies));
    for (int i = 0; i < replies; ++i) plan[static_cast<std::size_t>(i)].text = "Answer number " + std::to_string(i) + ", yes we have it.";

    auto shopData = backend::admin::OpenShopData(run.Folder() / "backend");
    auto shopPush = backend::admin::OpenShopPush(run.Folder() / "backend", nlohmann::json::object(), shopData->ServerUrl());
    const backend::admin::ChatSender sender;
    std::mutex mutex;
    std::vector<double> latencyMs;
    for (auto _ : state) {
        std::atomic<bool> failed{false};
        std::string failure;
        std::thread shop([&] {
            for (std::size_t i = 0; i < plan.size(); ++i) {
                auto& reply = plan[i];
                {
                    std::lock_guard lock(mutex);
                    reply.sentAt = Clock::now();
                    reply.sent = true;
                }
                std::ostringstream out, err;
                const int status = backend::admin::RunChatVerb(*shopData, *shopPush, sender, {"chat", "reply", me, reply.text}, out, err);
                {
                    std::lock_guard lock(mutex);
                    reply.verbMs = std::chrono::duration<double, std::milli>(Clock::now() - reply.sentAt).count();
                    if (status != 0) {
                        failure = err.str();
                        failed = true;
                        return;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(47 + i % 7));
            }
        });
        auto next = Clock::now();
        std::size_t first = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(5 + replies / 10);
        while (first < plan.size() && !failed && Clock::now() < deadline) {
            run.App().Frames(1);
            const auto now = Clock::now();
            {
                // Not held over the sleep: the shop must not wait for the frames.
                std::lock_guard lock(mutex);
                for (std::size_t i = first; i < plan.size() && plan[i].sent; ++i) {
                    auto& reply = plan[i];
                    if (reply.seen || !HasRow(chat, reply.text)) continue;
                    reply.seen = true;
                    latencyMs.push_back(std::chrono::duration<double, std::milli>(now - reply.sentAt).count());
                }
                while (first < plan.size() && plan[first].seen) ++first;
            }
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        shop.join();
        if (failed || latencyMs.size() != plan.size()) {
            failure = failed ? "the shop's reply failed: " + failure
                             : "only " + std::to_string(latencyMs.size()) + " of " + std::to_string(plan.size()) + " replies reached the chat";
            state.SkipWithError(failure.c_str());
            push_messaging::Install(nullptr);
            return;
        }
    }
    push_messaging::Install(nullptr);
    std::sort(latencyMs.begin(), latencyMs.end());
    auto at = [&](double q) { return latencyMs[std::min(latencyMs.size() - 1, static_cast<std::size_t>(q * static_cast<double>(latencyMs.size())))]; };
    state.counters["replies"] = static_cast<double>(latencyMs.size());
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = latencyMs.back();
    std::vector<double> verbMs;
    for (const auto& reply : plan) verbMs.push_back(reply.verbMs);
    std::sort(verbMs.begin(), verbMs.end());
    state.counters["reply_p50_ms"] = verbMs[verbMs.size() / 2];
    state.counters["empty_reads"] = static_cast<double>(testing_app::LinesMentioning(run.Log(), "Trying..."));
}
BENCHMARK(BM_ShopReplyReachesOpenChat)->Arg(200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

class SoftwareFrame {
public:
    SoftwareFrame() {
        _surface = SDL_CreateRGBSurfaceWithFormat(0, 390, 844, 32, SDL_PIXELFORMAT_BGRA32);
        _renderer = SDL_CreateSoftwareRenderer(_surface);
        _canvas = std::make_unique<render::SdlCanvas>(_renderer, render::ResolveFonts(_theme));
    }
    ~SoftwareFrame() {
        _canvas.reset();
        SDL_DestroyRenderer(_renderer);
        SDL_FreeSurface(_surface);
    }
    void Draw(engine::Scene& scene) {
        render::BuildDrawList(scene, _theme, {}, _list);
        _canvas->Draw(_list, _theme.background);
        SDL_RenderFlush(_renderer);
    }

private:
    render::Theme _theme;
    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _renderer = nullptr;
    std::unique_ptr<render::SdlCanvas> _canvas;
    render::DrawList _list;
};

std::string PushIdAt(long long micros) {
    const std::string digits = std::to_string(micros);
    return "0:" + std::string(16 - digits.size(), '0') + digits + "%5e1f";
}

void BM_OpenChatOf2000Messages(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    testing_app::AppTestRun app;
    auto& chat = PlaceChat(app);
    auto& list = FirebaseDatabaseManager::MessageDatabase().List;
    list.clear();
    for (int i = 0; i < count; ++i) {
        auto message = std::make_shared<Message>();
        message->MessageId = PushIdAt(1583482847219043LL + i * 61000000LL);
        const bool shop = i % 3 == 0;
        message->from = shop ? "shop" : "customer-1";
        message->senderName = shop ? "Dunmarel" : "Ana Lestari";
        message->data.message = i % 5 == 0 ? "Could you tell me whether the linen shirt is still there in M, and until when you keep it?"
                                            : "Message " + std::to_string(i);
        list.push_back(std::move(message));
    }
    SoftwareFrame frame;
    for (auto _ : state) {
        chat.SetActive(true);
        // The scroll to the newest row happens in the next frame's routines.
        app.Frames(2);
        engine::layout::UpdateNow(app.Scene());
        frame.Draw(app.Scene());
        state.PauseTiming();
        if (chat.MessageItemList.size() != static_cast<std::size_t>(count) || chat.ScrollRect->NormalizedPosition().y != 0) {
            state.SkipWithError("the chat did not open on its newest row");
            return;
        }
        chat.SetActive(false);
        app.Frames(1); // the rows destroyed on the next open are gone by then
        state.ResumeTiming();
    }
    list.clear();
}
BENCHMARK(BM_OpenChatOf2000Messages)->Arg(2000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

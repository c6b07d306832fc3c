// The shop moves an order on in its web console; how long until the
// customer's order row shows it. The console's page sends what its button
// sends (POST /console/api/orders/ID/state with the session's cookie and
// form token) from a thread of its own, out of step with the frames; the
// customer's app runs the real order list at 60 frames a second, its order
// store listening on the query for its own orders. Measured from just before
// the console's request to the end of the frame whose row shows the state.

#include <benchmark/benchmark.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/Items/OrderItem.h"
#include "app/Layout/PanelSettings.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Panels/OrderPanel.h"
#include "app/Startup/AppSettings.h"
#include "backend/admin/AdminSecret.h"
#include "engine/widgets/Templates.h"
#include "engine/widgets/Text.h"
#include "tests/app/backend_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace beast = boost::beast;
namespace http = beast::http;

// The plan below holds 3 changes for each order, 300 in all.
constexpr int kOrders = 100; // each moved on three times
// Indexed by the state number, so 2 is "On Delivery". The frame loop compares these with the row's
// text exactly; a title worded differently from the row's would never count as seen.
const char* const kTitles[] = {"Waiting", "On Process", "On Delivery", "Completed"};

// A new order starts in state 0, so the first planned move, to state 1, changes what its row
// shows. UserId must be the signed-in customer's, as the app listens for that customer's orders
// only.
nlohmann::json Order(const std::string& id, const std::string& userId) {
    return {{"OrderStatus", 0},           {"OrderId", id},          {"UserId", userId},          {"Resi", ""},
            {"PaymentMethod", "BCA"},     {"CarrierMethod", "JNE"}, {"CreatedOn", 1.7e12},       {"Province", "Jawa Barat"},
            {"Address", "Jl. Melati 7"},  {"City", "Kota Bandung"}, {"Subdistrict", "Coblong"},  {"CourierCost", 18000},
            {"CartItemList", {{{"ShopItemId", "Item001"}, {"CartItemSizeList", {{{"Size", "M"}, {"Total", 2}}}}}}},
            {"indexOn", "UserId"}};
}

// The console's page as the browser runs it: one kept-alive connection, the
// session cookie and the form token.
class ConsolePage {
public:
    // Signs in first, while cookie and token are still empty and Send leaves both headers out. The
    // session request then carries the new cookie, and its reply gives the form token that later
    // requests add. Only the part of Set-Cookie before the first semicolon is kept: "a=b; Path=/"
    // becomes "a=b".
    ConsolePage(std::uint16_t port, const std::string& secret) : _stream(_ioc) {
        _stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
        auto signedIn = Send("POST", "/console/signin", "secret=" + secret, "application/x-www-form-urlencoded");
        const std::string cookie(signedIn[http::field::set_cookie]);
        _cookie = cookie.substr(0, cookie.find(';'));
        _token = nlohmann::json::parse(Send("GET", "/console/api/session", "", "").body())["formToken"];
    }
    // Blocks until the console has answered and returns the HTTP status. The one connection takes
    // one request at a time, so only a single thread may call this.
    int Move(const std::string& order, int state) {
        return static_cast<int>(
            Send("POST", "/console/api/orders/" + order + "/state", nlohmann::json{{"state", state}}.dump(), "application/json")
                .result_int());
    }

private:
    http::response<http::string_body> Send(const std::string& method, const std::string& target, const std::string& body,
                                           const std::string& type) {
        http::request<http::string_body> request(http::string_to_verb(method), target, 11);
        request.set(http::field::host, "127.0.0.1");
        if (!_cookie.empty()) request.set(http::field::cookie, _cookie);
        if (!_token.empty()) request.set("X-Console-Token", _token);
        if (!type.empty()) request.set(http::field::content_type, type);
        request.body() = body;
        // Sets Content-Length from the body, so it has to come after the body is assigned.
        request.prepare_payload();
        request.keep_alive(true);
        http::write(_stream, request);
        http::response<http::string_body> response;
        http::read(_stream, _buffer, response);
        return response;
    }

    // Declared before the stream, which is built on it and must be destroyed first.
    boost::asio::io_context _ioc;
    beast::tcp_stream _stream;
    // Lives as long as the connection, because a read may take in bytes past the end of one
    // response, and the next read needs them.
    beast::flat_buffer _buffer;
    std::string _cookie, _token;
};

// One planned click and what became of it. The shop's thread fills in sentAt, sent and answerMs
// under the mutex; seen belongs to the frame loop alone.
struct Change {
    int order = 0;
    int state = 0;
    Clock::time_point sentAt;
    double answerMs = 0; // until the console's request was answered (the write durable)
    bool sent = false;
    bool seen = false;
};

void BM_ConsoleStateChangeReachesOrderRow(benchmark::State& state) {
    testing_app::BackendTestRun run;
    auto settings = AppSettings::Load(std::string(DUNMAREL_SOURCE_DIR) + "/config/dunmarel.json");
    RegisterAllLayouts();
    PanelSettings::SetForRun(settings.Root());
    auto& registry = engine::TemplateRegistry::Global();
    auto& gui = run.App().Gui();
    // Templates and panels are put in the lists before InitializeGui is called.
    for (const char* name : {"OrderItem", "OrderDetailItem", "OrderSizeQuantity"}) gui.TemplateList.push_back(*registry.Find(name));
    for (const char* name : {"OrderPanel", "OrderDetailPanel", "BusyPanel"}) gui.PanelTemplates.push_back(*registry.Find(name));
    run.App().InitializeGui();
    run.InitializeDatabaseManager();
    // The sign-up comes before the orders, since each order carries the id it returns.
    const std::string me = run.SignUp("bench-console@example.com");
    std::vector<std::string> ids;
    for (int i = 0; i < kOrders; ++i) {
        ids.push_back("OrderData" + std::to_string(1000 + i));
        run.AdminPut("OrderData/" + ids.back(), Order(ids.back(), me));
    }
    for (ILoadable* store : std::initializer_list<ILoadable*>{&FirebaseDatabaseManager::ShopItemDatabase(), &FirebaseDatabaseManager::OrderDatabase()}) {
        bool ready = false;
        // The listener is added before Initialize, so the signal cannot pass unheard.
        store->OnInitialized().AddListener([&] { ready = true; });
        store->Initialize();
        if (!run.PumpUntil([&] { return ready; })) throw std::runtime_error("the stores did not load");
    }
    auto& list = *gui.GetPanel<OrderPanel>();
    list.SetActive(true);
    // Every planned change needs a row to appear in, so an incomplete list ends the run before
    // anything is measured.
    if (list.OrderItemList.size() != static_cast<std::size_t>(kOrders)) throw std::runtime_error("the order list is not complete");

    std::vector<Change> plan;
    // All orders go to state 1, then all to state 2, then all to state 3: plan[0] and plan[100]
    // both move order 0. With 99 other clicks between them, a row has time to show one state
    // before the next replaces it; a state that no frame showed could not be matched.
    for (int step = 1; step <= 3; ++step)
        for (int order = 0; order < kOrders; ++order) plan.push_back({order, step});
    // Looks the row up by order id each time and keeps no pointer, so it still finds the row if
    // the list has replaced or reordered its items. Gives null when there is none, and the caller
    // tries again next frame.
    auto rowOf = [&](int order) -> OrderItem* {
        for (auto& ref : list.OrderItemList)
            if (auto* row = ref.Get(); row && row->OrderDataId == ids[static_cast<std::size_t>(order)]) return row;
        return nullptr;
    };
    ConsolePage page(run.Server().Port(), backend::admin::ReadSecret(run.Folder() / "backend"));

    std::mutex mutex;
    std::vector<double> latencyMs;
    for (auto _ : state) {
        std::atomic<bool> failed{false};
        std::string failure;
        // The shop: one click every 50 ms or so.
        std::thread shop([&] {
            for (auto& change : plan) {
                {
                    // The time is stored together with the sent flag, so the frame loop never
                    // reads a sentAt that is not yet set. This lock ends before the request goes
                    // out.
                    std::lock_guard lock(mutex);
                    change.sentAt = Clock::now();
                    change.sent = true;
                }
                const int status = page.Move(ids[static_cast<std::size_t>(change.order)], change.state);
                const double took = std::chrono::duration<double, std::milli>(Clock::now() - change.sentAt).count();
                std::lock_guard lock(mutex);
                change.answerMs = took;
                if (status != 200) {
                    // Written before the flag is raised, and read by the other thread only after
                    // the join.
                    failure = "the console answered " + std::to_string(status);
                    failed = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(47 + change.order % 7));
            }
        });
        // Frames are timed against a running deadline, not a fixed sleep after each, so a frame's
        // own work does not lengthen the period.
        auto next = Clock::now();
        // Everything before this index has been seen; the run is complete when it reaches the end
        // of the plan.
        std::size_t first = 0;
        // Holds the frame time at which the last click was first found answered. From then on the
        // rows have five seconds left, so a change that never arrives cannot keep the loop going
        // for ever.
        std::optional<Clock::time_point> lastSent;
        while (first < plan.size() && !failed && (!lastSent || Clock::now() < *lastSent + std::chrono::seconds(5))) {
            run.App().Frames(1);
            // Taken right after the frame, before the lock and the search through the rows, so
            // neither counts towards the latency.
            const auto now = Clock::now();
            {
                std::lock_guard lock(mutex);
                // Clicks are sent in plan order, so the first unsent one ends the scan. Seen ones
                // can lie between unseen ones, as rows need not change in that order.
                for (std::size_t i = first; i < plan.size() && plan[i].sent; ++i) {
                    auto& change = plan[i];
                    if (change.seen) continue;
                    auto* row = rowOf(change.order);
                    auto* text = row ? row->OrderStatusText.Get() : nullptr;
                    if (text && text->GetText() == kTitles[change.state]) {
                        change.seen = true;
                        latencyMs.push_back(std::chrono::duration<double, std::milli>(now - change.sentAt).count());
                    }
                }
                while (first < plan.size() && plan[first].seen) ++first;
                if (!lastSent && plan.back().answerMs > 0) lastSent = now;
            }
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        // After the join, failure and the plan can be read without the lock.
        shop.join();
        // A refusal by the console keeps its own message; otherwise the text counts the rows, as
        // in "only 299 of 300 changes reached their rows". The return leaves the counters unset.
        if (failed || latencyMs.size() != plan.size()) {
            failure = failure.empty() ? "only " + std::to_string(latencyMs.size()) + " of " + std::to_string(plan.size()) +
                                            " changes reached their rows"
                                      : failure;
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    std::vector<double> answerMs;
    for (const auto& change : plan) answerMs.push_back(change.answerMs);
    std::sort(answerMs.begin(), answerMs.end());
    state.counters["answer_p50_ms"] = answerMs[answerMs.size() / 2];
    state.counters["answer_p99_ms"] = answerMs[answerMs.size() * 99 / 100];
    std::sort(latencyMs.begin(), latencyMs.end());
    // The position is cut to a whole number and held to the last element: of 300 values, 0.50
    // takes index 150 and 0.99 index 297.
    auto at = [&](double q) { return latencyMs[std::min(latencyMs.size() - 1, static_cast<std::size_t>(q * static_cast<double>(latencyMs.size())))]; };
    state.counters["changes"] = static_cast<double>(latencyMs.size());
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = latencyMs.back();
}
// One iteration only, because the plan's flags and the latencies are not reset: a second pass
// would find every change already seen. Real time is used since this thread mostly sleeps between
// frames.
BENCHMARK(BM_ConsoleStateChangeReachesOrderRow)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

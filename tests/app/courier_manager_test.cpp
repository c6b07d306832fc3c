// The courier-cost client against a recording loopback server: the request
// lines, headers and form of every call, the province cache, the busy
// overlay, every kind of failed reply, and answers that arrive late.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "AppTestRun.h"
#include "app/Managers/CourierManager.h"
#include "app/Panels/BusyPanel.h"
#include "tests/platform/LoopbackServer.h"
#include "tests/support/PumpUntil.h"

using testing_app::AppTestRun;

namespace {

// Runs a CourierManager inside an app run and lets it talk to an HTTP server in the same process.
// A test may replace the reply callable, starts calls on the courier and pumps frames until the
// callbacks have filled its locals. Only then does it read the results, the recorded requests, the
// log and the overlay. The server's handler runs beside the frames, so a reply can be held back
// while the test goes on.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// Both arguments are pasted in as raw JSON, so a caller passes complete values: Envelope("[]",
// "[]") gives an empty query and an empty results list. The status is fixed at 200, which is why
// the refusal case writes its envelope out by hand.
std::string Envelope(const std::string& query, const std::string& results) {
    return R"({"rajaongkir":{"query":)" + query + R"(,"status":{"code":200,"description":"OK"},"results":)" + results + "}}";
}

// Two entries, so that a size of 2 tells this list from the empty one served first in the cache
// test.
const std::string kProvinces = Envelope("[]", R"([{"province_id":"1","province":"Bali"},{"province_id":"6","province":"DKI Jakarta"}])");
const std::string kCities = Envelope(R"({"province":"6"})",
    R"([{"city_id":"152","province_id":"6","province":"DKI Jakarta","type":"Kota","city_name":"Jakarta Pusat","postal_code":"10540"}])");
const std::string kCost = Envelope("{}", R"([{"code":"jne","name":"JNE","costs":[{"service":"REG","description":"Layanan Reguler","cost":[{"value":27000,"etd":"2-3","note":""}]}]}])");

// A new fixture is built for each test, so the recorded requests start from none and no province
// list is carried over from another test.
class CourierManagerTest : public ::testing::Test {
protected:
    // Answers each request with what reply() gives for its target.
    explicit CourierManagerTest() {
        run.AddFrameworkPanels();
        run.InitializeGui();
        courier = run.Scene().Root().CreateChild("CourierManager")->AddComponent<CourierManager>();
        courier->ApiKey = kKey;
        // The constructor body runs after the members are initialised, so the server can already
        // name its address. The "/api" given here is why the recorded targets begin with it, as in
        // "/api/province".
        courier->ApiLink = server.Url("/api");
    }

    // Replies are delivered while frames run, so a frame is run between checks of done. The
    // qualified name is needed: a plain PumpUntil in here would find this member again. Callers
    // wrap the result in ASSERT_TRUE, which stops a test before it reads through a null result.
    bool PumpUntil(const std::function<bool()>& done) {
        return testsupport::PumpUntil([this] { run.Frames(1); }, done, 20);
    }
    // Whether a log line holds the text.
    bool Logged(std::string_view text) {
        for (const auto& line : run.Log().Lines())
            if (line.Text.find(text) != std::string::npos) return true;
        return false;
    }
    bool Busy() { return run.Gui().GetPanel<BusyPanel>()->GetObject()->ActiveSelf(); }

    // Looked up anew for each request, so a test can assign another callable, or change a variable
    // the callable captures, between calls. It is declared before server and therefore outlives it
    // when the fixture is taken down.
    std::function<std::string(const loopback::ReceivedRequest&, loopback::Connection&)> reply =
        [](const loopback::ReceivedRequest&, loopback::Connection&) { return loopback::Reply(200, kProvinces, "application/json"); };
    AppTestRun run;
    // Captures this and not the callable, so the handler sees whatever a test has assigned to
    // reply since the server was built.
    loopback::Server server{[this](const loopback::ReceivedRequest& r, loopback::Connection& c) { c.Write(reply(r, c)); }};
    CourierManager* courier = nullptr;
};

TEST_F(CourierManagerTest, EveryCallSendsItsRequestLineHeadersAndForm) {
    std::shared_ptr<City> city;
    std::shared_ptr<Subdistrict> subdistrict;
    std::shared_ptr<Cost> cost;
    std::shared_ptr<Province> province;
    courier->GetProvince([&](const std::shared_ptr<Province>& p) { province = p; });
    courier->GetCity("5", [&](const std::shared_ptr<City>& c) { city = c; });
    courier->GetSubdistrict("12", [&](const std::shared_ptr<Subdistrict>& s) { subdistrict = s; });
    courier->GetCost(2096, 3, "jnt", [&](const std::shared_ptr<Cost>& c) { cost = c; });
    ASSERT_TRUE(PumpUntil([&] { return province && city && subdistrict && cost; }));

    auto requests = server.Requests();
    // The count is checked before the map is filled, because two requests with the same line would
    // fall together there and hide a repeat.
    ASSERT_EQ(requests.size(), 4u);
    std::map<std::string, loopback::ReceivedRequest> byTarget;
    // Keyed by method and target, because the four requests are out at the same time and the check
    // should not rest on their order of arrival.
    for (auto& r : requests) byTarget[r.Method + " " + r.Target] = r;
    for (const char* line : {"GET /api/province", "GET /api/city?province=5", "GET /api/subdistrict?city=12", "POST /api/cost"}) {
        ASSERT_TRUE(byTarget.count(line)) << line;
        const auto& r = byTarget[line];
        EXPECT_EQ(r.Header("key"), kKey) << line;
        // The GETs are held to this header too, not just the POST that carries a form.
        EXPECT_EQ(r.Header("content-type"), "application/x-www-form-urlencoded") << line;
    }
    const auto& post = byTarget["POST /api/cost"];
    // Of these fields GetCost was given the destination, the weight and the courier; the origin
    // and both type fields are filled in by the client. The 3 kilograms passed in appear as
    // weight=3000.
    EXPECT_EQ(post.Body, "origin=152&originType=city&destination=2096&destinationType=subdistrict&weight=3000&courier=jnt");
    // Together with the empty transfer-encoding below, this shows that the form goes out with its
    // length stated and not in chunks.
    EXPECT_EQ(post.Header("content-length"), std::to_string(post.Body.size()));
    EXPECT_EQ(post.Header("transfer-encoding"), "");
    EXPECT_TRUE(byTarget["GET /api/province"].Body.empty());
    // Every body is written to the log; the key never is.
    EXPECT_TRUE(Logged("[CourierManager] " + kProvinces.substr(0, 40)));
    for (const auto& line : run.Log().Lines()) EXPECT_EQ(line.Text.find(kKey), std::string::npos) << line.Text;
}

TEST_F(CourierManagerTest, TheAddressOfAGetIsBuiltWithoutEscaping) {
    // Nothing is sent in this test, so the host need not exist.
    courier->ApiLink = "http://h/api";
    EXPECT_EQ(courier->RequestAddress("province", std::nullopt), "http://h/api/province");
    // A query without entries gives the same address as no query at all, with no question mark
    // left at the end.
    EXPECT_EQ(courier->RequestAddress("province", CourierManager::Query{}), "http://h/api/province");
    EXPECT_EQ(courier->RequestAddress("city", CourierManager::Query{{"province", "5"}}), "http://h/api/city?province=5");
    // The entries come out ordered by key, id before province, although they are written the other
    // way round. The blank and the ampersand in the value go in as they are.
    EXPECT_EQ(courier->RequestAddress("city", CourierManager::Query{{"province", "5 6&x"}, {"id", "9"}}),
              "http://h/api/city?id=9&province=5 6&x");
}

TEST_F(CourierManagerTest, TheWeightIsSentInGramsAndTheCourierUnchanged) {
    // The last case shows that the form does escape: "J&T" is sent as J%26T. The client neither
    // lowers its case nor turns it into jnt, so that has to be done before the call.
    struct Case {
        int kilograms;
        const char* courier;
        const char* form;
    } cases[] = {
        {0, "jne", "weight=0&courier=jne"},
        {1, "pos", "weight=1000&courier=pos"},
        {30, "sicepat", "weight=30000&courier=sicepat"},
        {2, "J&T", "weight=2000&courier=J%26T"},
    };
    for (const auto& c : cases) {
        // A flag is enough here, since the server answers with the default province list and only
        // the form that was sent matters.
        bool done = false;
        courier->GetCost(7, c.kilograms, c.courier, [&](const std::shared_ptr<Cost>&) { done = true; });
        ASSERT_TRUE(PumpUntil([&] { return done; }));
        // The cases run one after another, each waited for, so the last request recorded belongs
        // to this case.
        const std::string body = server.Requests().back().Body;
        EXPECT_NE(body.find(std::string("destination=7&destinationType=subdistrict&") + c.form), std::string::npos) << body;
    }
}

TEST_F(CourierManagerTest, ProvincesAreAskedUntilAListComesThenServedAtOnce) {
    std::string answer = Envelope("[]", "[]");
    // Captures answer by reference, so a new value changes the next reply. It is changed only
    // while no request is out.
    reply = [&](const loopback::ReceivedRequest&, loopback::Connection&) { return loopback::Reply(200, answer, "application/json"); };
    std::shared_ptr<Province> first;
    courier->GetProvince([&](const std::shared_ptr<Province>& p) { first = p; });
    ASSERT_TRUE(PumpUntil([&] { return first != nullptr; }));
    EXPECT_TRUE(first->rajaongkir.results.empty());
    // The empty list is kept, but asked again.
    answer = kProvinces;
    std::shared_ptr<Province> second;
    courier->GetProvince([&](const std::shared_ptr<Province>& p) { second = p; });
    // Still null: an empty list does not count as cached, so this call went to the server and is
    // answered in a later frame.
    EXPECT_FALSE(second);
    ASSERT_TRUE(PumpUntil([&] { return second != nullptr; }));
    EXPECT_EQ(server.Requests().size(), 2u);
    ASSERT_EQ(second->rajaongkir.results.size(), 2u);
    // Compares pointers: the client keeps the very object it handed to the callback.
    EXPECT_EQ(courier->Province, second);
    // Now at once, before returning, and nothing sent.
    std::shared_ptr<Province> third;
    courier->GetProvince([&](const std::shared_ptr<Province>& p) { third = p; });
    EXPECT_EQ(third, second);
    // Gives a request sent by mistake some frames to reach the server before the count is read
    // again.
    run.Frames(5);
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_FALSE(Busy()) << "the province list shows no overlay";
}

TEST_F(CourierManagerTest, ASecondProvinceCallWhileTheFirstIsOutAsksAgain) {
    int calls = 0;
    courier->GetProvince([&](const std::shared_ptr<Province>&) { ++calls; });
    // No list has come yet, so there is nothing to serve at once. This call sends a request of its
    // own instead of joining the first.
    courier->GetProvince([&](const std::shared_ptr<Province>&) { ++calls; });
    ASSERT_TRUE(PumpUntil([&] { return calls == 2; }));
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(CourierManagerTest, IdsReadAsTextsOrAsNumbers) {
    // The first city has its ids as JSON numbers, the second has its id as text and lacks the
    // other fields. Both forms have to be read within one list.
    reply = [](const loopback::ReceivedRequest& r, loopback::Connection&) {
        if (r.Target.find("/city") != std::string::npos)
            return loopback::Reply(200, Envelope("{}", R"([{"city_id":152,"province_id":6,"city_name":"Jakarta Pusat"},{"city_id":"153"}])"));
        return loopback::Reply(200, Envelope("{}", R"([{"subdistrict_id":2096,"subdistrict_name":"Gambir"}])"));
    };
    std::shared_ptr<City> city;
    std::shared_ptr<Subdistrict> subdistrict;
    courier->GetCity("6", [&](const std::shared_ptr<City>& c) { city = c; });
    courier->GetSubdistrict("152", [&](const std::shared_ptr<Subdistrict>& s) { subdistrict = s; });
    ASSERT_TRUE(PumpUntil([&] { return city && subdistrict; }));
    ASSERT_EQ(city->rajaongkir.results.size(), 2u);
    // The lookup takes a number and gives a position counted from zero: 152 is found at 0 and 153,
    // which came as text, at 1.
    EXPECT_EQ(city->GetCityIndex(152), 0);
    EXPECT_EQ(city->GetCityIndex(153), 1);
    EXPECT_EQ(city->rajaongkir.results[0].province_id, "6");
    EXPECT_EQ(subdistrict->GetSubdistrictIndex(2096), 0);
    EXPECT_EQ(courier->City, city);
    EXPECT_EQ(courier->Subdistrict, subdistrict);
}

TEST_F(CourierManagerTest, EveryFailedReplyGivesEmptyResultsHidesTheOverlayAndSaysWhy) {
    struct Case {
        const char* what;
        std::string reply; // empty: the connection is closed without a reply
        const char* logged;
    } cases[] = {
        {"a refusal envelope",
         loopback::Reply(400, R"({"rajaongkir":{"status":{"code":400,"description":"Invalid key. API key tidak ditemukan."}}})", "application/json"),
         "request was refused: Invalid key. API key tidak ditemukan."},
        {"an HTML error page", loopback::Reply(502, "<html><body>Bad Gateway</body></html>", "text/html"), "reply cannot be read"},
        {"an empty body", loopback::Reply(200, ""), "reply is empty"},
        {"truncated JSON", loopback::Reply(200, R"({"rajaongkir":{"results":[{"city_id":)"), "reply cannot be read"},
        {"another shape", loopback::Reply(200, R"({"data":[1,2]})"), "reply is not a courier-cost reply"},
        {"no reply at all", "", "request failed"},
    };
    for (const auto& c : cases) {
        reply = [&](const loopback::ReceivedRequest&, loopback::Connection&) { return c.reply; };
        // Cleared for each case, because the HTML page and the truncated JSON expect the same
        // words, and a line left from the first would pass the second.
        run.Log().Clear();
        std::shared_ptr<City> city;
        std::shared_ptr<Subdistrict> subdistrict;
        std::shared_ptr<Cost> cost;
        courier->GetCity("6", [&](const std::shared_ptr<City>& r) { city = r; });
        courier->GetSubdistrict("152", [&](const std::shared_ptr<Subdistrict>& r) { subdistrict = r; });
        courier->GetCost(2096, 1, "jne", [&](const std::shared_ptr<Cost>& r) { cost = r; });
        // The overlay is up as soon as the calls return, before a frame has run.
        EXPECT_TRUE(Busy()) << c.what;
        ASSERT_TRUE(PumpUntil([&] { return city && subdistrict && cost; })) << c.what;
        // A failed call still hands over an object, so a caller can read results without a null
        // check and sees only an empty list.
        EXPECT_TRUE(city->rajaongkir.results.empty()) << c.what;
        EXPECT_TRUE(subdistrict->rajaongkir.results.empty()) << c.what;
        EXPECT_TRUE(cost->rajaongkir.results.empty()) << c.what;
        EXPECT_FALSE(Busy()) << c.what;
        // Each call names itself in its line; the empty body gives "The city reply is empty" for
        // the first of the three.
        for (const char* kind : {"city", "subdistrict", "cost"})
            EXPECT_TRUE(Logged(std::string("[CourierManager] The ") + kind + " " + c.logged)) << c.what << ", " << kind;
    }
}

TEST_F(CourierManagerTest, AnUnreachableServiceStillCallsBack) {
    courier->ApiLink = "http://127.0.0.1:1/api";
    std::shared_ptr<Province> province;
    std::shared_ptr<Cost> cost;
    courier->GetProvince([&](const std::shared_ptr<Province>& p) { province = p; });
    courier->GetCost(1, 1, "jne", [&](const std::shared_ptr<Cost>& c) { cost = c; });
    ASSERT_TRUE(PumpUntil([&] { return province && cost; }));
    EXPECT_TRUE(province->rajaongkir.results.empty());
    EXPECT_FALSE(Busy());
    // The text is matched only up to the colon, as the reason after it comes from the failed
    // connection.
    EXPECT_TRUE(Logged("[CourierManager] The province request failed: "));
    EXPECT_TRUE(Logged("[CourierManager] The cost request failed: "));
}

TEST_F(CourierManagerTest, ALateAnswerReachesItsCallerButLeavesTheNewerList) {
    // The first city request is answered only once the second one's answer
    // has reached its caller.
    std::atomic<bool> secondDelivered{false};
    reply = [&](const loopback::ReceivedRequest& r, loopback::Connection& c) {
        if (r.Target.find("province=1") != std::string::npos) {
            // Holds back this one reply while the test goes on pumping frames. The loop also ends
            // when Sleep returns false, so it does not depend on the flag alone.
            while (!secondDelivered && c.Sleep(std::chrono::milliseconds(5))) {
            }
            return loopback::Reply(200, Envelope("{}", R"([{"city_id":"114","city_name":"Denpasar"}])"));
        }
        return loopback::Reply(200, kCities);
    };
    std::shared_ptr<City> first, second;
    courier->GetCity("1", [&](const std::shared_ptr<City>& c) { first = c; });
    courier->GetCity("6", [&](const std::shared_ptr<City>& c) {
        second = c;
        EXPECT_TRUE(Busy()) << "the overlay stays while the first request is out";
        // Lets the handler for province=1 leave its loop, which makes the answer to the first call
        // the last to arrive.
        secondDelivered = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return first && second; }));
    EXPECT_EQ(first->rajaongkir.results[0].city_name, "Denpasar");
    EXPECT_EQ(second->rajaongkir.results[0].city_name, "Jakarta Pusat");
    // The order of asking decides, not the order of arrival: province 1 is answered last, yet City
    // stays on the list asked for later.
    EXPECT_EQ(courier->City, second);
    EXPECT_FALSE(Busy());
}

} // namespace

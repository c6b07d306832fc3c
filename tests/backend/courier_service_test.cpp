// The courier-cost service: its envelope and field types, the key, the region
// look-ups, the tariff, and every bad request answered as an error envelope.

#include <regex>

#include "backend/courier/CourierService.h"
#include "backend/courier/Tariff.h"
#include "tests/backend/accounts_test_support.h"
#include "tests/backend/route_test_support.h"

namespace backend::testing {
namespace {

using courier::CourierService;
using courier::RegionTable;

// The tests below build their services with this key, and Get and CostForm send it in the "key"
// header. The wrong-key test changes just its last character.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// A table small enough to read: two provinces on two islands, three cities.
std::shared_ptr<const RegionTable> SmallTable() {
    // FromText takes three CSV texts, each with a header row: provinces, cities, subdistricts. The
    // ids tie them together: subdistrict 2110 lies in city 153, which lies in province 6. Province
    // 6 stands before 1 on purpose of the checks below: an answer sorted by id would differ from
    // one in row order.
    return std::make_shared<const RegionTable>(RegionTable::FromText(
        "province_id,province\n6,DKI Jakarta\n1,Bali\n",
        "city_id,province_id,province,type,city_name,postal_code\n"
        "152,6,DKI Jakarta,Kota,Jakarta Pusat,10540\n"
        "153,6,DKI Jakarta,Kota,Jakarta Selatan,12230\n"
        "114,1,Bali,Kota,Denpasar,80227\n",
        "subdistrict_id,province_id,province,city_id,city,type,subdistrict_name\n"
        "2096,6,DKI Jakarta,152,Jakarta Pusat,Kota,Gambir\n"
        "2099,6,DKI Jakarta,152,Jakarta Pusat,Kota,Menteng\n"
        "2110,6,DKI Jakarta,153,Jakarta Selatan,Kota,Kebayoran Baru\n"
        "1574,1,Bali,114,Denpasar,Kota,Denpasar Selatan\n"));
}

// Sends the right key, so an error in a test that uses this comes from the path or the query and
// not from the key.
HttpRequest Get(const std::string& path, std::map<std::string, std::string> query = {}) {
    return Request("GET", std::string(courier::kBasePath) + path, std::move(query), "", {{"key", kKey}});
}

// The form is sent as it stands, so callers must already have escaped it: an ampersand inside a
// value has to be written %26.
HttpRequest CostForm(const std::string& form) {
    return Request("POST", std::string(courier::kBasePath) + "/cost", {}, form,
                   {{"key", kKey}, {"content-type", "application/x-www-form-urlencoded"}});
}

// The origin is fixed to city 152 in province 6 and the destination is read as a subdistrict id.
// The weight is a text so that a test can also send "1000g" or a number too big for an integer.
std::string Form(std::string destination, std::string weight, std::string courier) {
    return "origin=152&originType=city&destination=" + destination + "&destinationType=subdistrict&weight=" + weight +
           "&courier=" + courier;
}

// The error envelope: HTTP 400, only "status", with the body's code 400.
std::string ErrorDescription(const HttpResponse& reply) {
    // EXPECT and not ASSERT, because a gtest ASSERT can only be used in a function that returns
    // void.
    EXPECT_EQ(reply.status, 400) << reply.body;
    auto body = Json(reply);
    EXPECT_TRUE(body.is_object() && body.contains("rajaongkir")) << reply.body;
    // The EXPECT above does not stop the function, and reading on in a body of another shape would
    // throw. The empty text returned here equals none of the expected descriptions, so the
    // caller's comparison fails as well.
    if (!body.is_object() || !body.contains("rajaongkir")) return "";
    const auto& inner = body["rajaongkir"];
    EXPECT_EQ(inner.size(), 1u) << reply.body; // no query, no results
    EXPECT_EQ(inner["status"]["code"], 400);
    return inner["status"]["description"];
}

TEST(CourierServiceTest, ProvincesComeInTheEnvelopeWithIdsAsTexts) {
    CourierService service(kKey, SmallTable());
    HttpResponse reply = Call(service, Get("/province"));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "application/json");
    // Compared as raw text, since a parsed nlohmann::json sorts its keys and would hide their
    // order. It also fixes that ids are quoted and that a request without parameters echoes its
    // query as an empty array.
    EXPECT_EQ(reply.body,
              R"({"rajaongkir":{"query":[],"status":{"code":200,"description":"OK"},)"
              R"("results":[{"province_id":"6","province":"DKI Jakarta"},{"province_id":"1","province":"Bali"}]}})");
    // With an id, a single object.
    auto one = Json(Call(service, Get("/province", {{"id", "1"}})))["rajaongkir"];
    // With a parameter the echoed query is an object, not an array, and the id in it stays a text.
    EXPECT_EQ(one["query"], (nlohmann::json{{"id", "1"}}));
    EXPECT_EQ(one["results"], (nlohmann::json{{"province_id", "1"}, {"province", "Bali"}}));
}

TEST(CourierServiceTest, CitiesAndSubdistrictsOfOneRegionInRowOrder) {
    CourierService service(kKey, SmallTable());
    auto cities = Json(Call(service, Get("/city", {{"province", "6"}})))["rajaongkir"];
    EXPECT_EQ(cities["query"], (nlohmann::json{{"province", "6"}}));
    ASSERT_EQ(cities["results"].size(), 2u);
    // Searched in the raw body because the order of the fields is part of what is checked, and
    // parsing would lose it.
    EXPECT_NE(Call(service, Get("/city", {{"province", "6"}}))
                  .body.find(R"({"city_id":"152","province_id":"6","province":"DKI Jakarta","type":"Kota",)"
                             R"("city_name":"Jakarta Pusat","postal_code":"10540"})"),
              std::string::npos);
    EXPECT_EQ(cities["results"][1]["city_id"], "153");
    EXPECT_EQ(Json(Call(service, Get("/city")))["rajaongkir"]["results"].size(), 3u); // no parameter: all
    // With an id, "results" is the city itself and not an array of one, so the name is read
    // straight from it.
    EXPECT_EQ(Json(Call(service, Get("/city", {{"province", "6"}, {"id", "153"}})))["rajaongkir"]["results"]["city_name"],
              "Jakarta Selatan");

    HttpResponse reply = Call(service, Get("/subdistrict", {{"city", "152"}}));
    ASSERT_EQ(reply.status, 200);
    // The search text begins at the opening bracket of "results", so Gambir must be the first row,
    // and it ends in a comma, so another row must follow.
    EXPECT_NE(reply.body.find(R"("results":[{"subdistrict_id":"2096","province_id":"6","province":"DKI Jakarta",)"
                              R"("city_id":"152","city":"Jakarta Pusat","type":"Kota","subdistrict_name":"Gambir"},)"),
              std::string::npos)
        << reply.body;
    // Rows 2096 and 2099 belong to city 152; 2110 belongs to 153 and must be left out.
    EXPECT_EQ(Json(reply)["rajaongkir"]["results"].size(), 2u);
}

TEST(CourierServiceTest, CostEchoesTheQueryAndDescribesBothEnds) {
    CourierService service(kKey, SmallTable());
    HttpResponse reply = Call(service, CostForm(Form("2110", "3000", "jne")));
    ASSERT_EQ(reply.status, 200) << reply.body;
    auto body = Json(reply)["rajaongkir"];
    // The weight comes back as a number while the ids stay texts. The JSON comparison tells the
    // two apart: "3000" would not equal 3000.
    EXPECT_EQ(body["query"], (nlohmann::json{{"origin", "152"}, {"originType", "city"}, {"destination", "2110"},
                                             {"destinationType", "subdistrict"}, {"weight", 3000}, {"courier", "jne"}}));
    EXPECT_EQ(body["origin_details"]["city_name"], "Jakarta Pusat");
    EXPECT_EQ(body["origin_details"]["postal_code"], "10540");
    EXPECT_EQ(body["destination_details"]["subdistrict_name"], "Kebayoran Baru");
    // The postal code is a column of the city rows only, so an end given as a subdistrict has
    // none.
    EXPECT_FALSE(body["destination_details"].contains("postal_code"));
    ASSERT_EQ(body["results"].size(), 1u);
    const auto& jne = body["results"][0];
    EXPECT_EQ(jne["code"], "jne");
    EXPECT_EQ(jne["name"], "Jalur Nugraha Ekakurir (JNE)");
    // Without this check an empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(jne["costs"].empty());
    // Inside the loop "service" is one offer of the courier and hides the CourierService of the
    // same name.
    for (const auto& service : jne["costs"]) {
        ASSERT_EQ(service["cost"].size(), 1u);
        EXPECT_TRUE(service["cost"][0]["value"].is_number_integer());
        EXPECT_TRUE(service["cost"][0]["etd"].is_string());
        EXPECT_EQ(service["cost"][0]["note"], "");
    }
    // Keys in the service's order.
    EXPECT_LT(reply.body.find("\"query\""), reply.body.find("\"status\""));
    // find gives npos, the largest value, for a key that is absent, so the comparison alone would
    // not prove that "results" is there; the parsed checks above do.
    EXPECT_LT(reply.body.find("\"destination_details\""), reply.body.find("\"results\""));
}

TEST(CourierServiceTest, SeveralCouriersAnswerInTheOrderAskedAndJntAnswersAsJAndT) {
    CourierService service(kKey, SmallTable());
    // Colons separate the couriers, and J%26T is J&T escaped, since a bare ampersand would end the
    // field. Both jnt and J&T name the same courier, and the repeat is not merged: four names give
    // four results.
    auto results = Json(Call(service, CostForm(Form("1574", "1000", "jnt:pos:J%26T:sicepat"))))["rajaongkir"]["results"];
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0]["code"], "J&T");
    EXPECT_EQ(results[0]["name"], "J&T Express");
    EXPECT_EQ(results[1]["code"], "pos");
    EXPECT_EQ(results[2]["code"], "J&T");
    EXPECT_EQ(results[3]["code"], "sicepat");
}

TEST(CourierServiceTest, EstimatesComeInEachCouriersOwnForm) {
    // Each courier's regular service from Jakarta to Bali, and the forms seen.
    struct Case {
        const char* courier;
        const char* service;
        // Has to match the whole estimate, not a part of it, so the empty pattern for GOKIL
        // accepts only an empty estimate.
        const char* pattern;
    } cases[] = {
        {"jne", "REG", "[0-9]+-[0-9]+"},     {"jne", "YES", "1-1"},          {"tiki", "REG", "[0-9]+"},
        {"pos", "Paket Kilat Khusus", "[0-9]+ HARI"}, {"jnt", "EZ", "[0-9]+-[0-9]+ HARI"}, {"sicepat", "REG", "[0-9]+ JAM"},
        {"sicepat", "GOKIL", ""},
    };
    CourierService service(kKey, SmallTable());
    for (const auto& c : cases) {
        // Only one courier is asked for, so its offers are in result 0. The array is copied out
        // because the parsed body is a temporary that is gone after this statement.
        auto costs = Json(Call(service, CostForm(Form("1574", "1000", c.courier))))["rajaongkir"]["results"][0]["costs"];
        bool found = false;
        for (const auto& offer : costs) {
            if (offer["service"] != c.service) continue;
            found = true;
            const std::string etd = offer["cost"][0]["etd"];
            EXPECT_TRUE(std::regex_match(etd, std::regex(c.pattern))) << c.courier << " " << c.service << ": " << etd;
        }
        // Without this flag a service that is not offered would skip the pattern check and pass
        // unnoticed.
        EXPECT_TRUE(found) << c.courier << " offers no " << c.service;
    }
}

TEST(CourierServiceTest, PricesGrowWithDistanceAndStartedKilograms) {
    using courier::Quote;
    using courier::Zone;
    // Looks up the price of one service by name. The courier must be one that Quote knows, because
    // the result is dereferenced unchecked. A service that is not offered fails the test and
    // counts as 0, so the remaining comparisons still run.
    auto price = [](const char* courier, const char* service, Zone zone, int grams) {
        const auto offers = Quote(courier, zone, grams);
        for (const auto& offer : offers->costs)
            if (offer.service == service) return offer.value;
        ADD_FAILURE() << courier << " has no " << service;
        return 0;
    };
    // Per started kilogram: 1 g and 1000 g cost the same, 1001 g as 2 kg.
    EXPECT_EQ(price("jne", "REG", Zone::SameIsland, 1), price("jne", "REG", Zone::SameIsland, 1000));
    // 1001 g starts a second kilogram. That the price is exactly double also means this service
    // adds no fixed amount on top of the price per kilogram.
    EXPECT_EQ(price("jne", "REG", Zone::SameIsland, 1001), 2 * price("jne", "REG", Zone::SameIsland, 1000));
    // Farther costs more, for every courier's regular service.
    const Zone zones[] = {Zone::SameCity, Zone::SameProvince, Zone::SameIsland, Zone::NearIsland, Zone::FarIsland, Zone::Remote};
    // The first entry spells out std::pair and so sets the element type for the others. Six zones
    // give five neighbouring pairs for each courier, and the price must rise strictly at every
    // step, so two zones with equal prices would fail.
    for (auto [courier, service] : {std::pair{"jne", "REG"}, {"pos", "Paket Kilat Khusus"}, {"tiki", "REG"}, {"jnt", "EZ"}, {"sicepat", "REG"}})
        for (std::size_t i = 1; i < std::size(zones); ++i)
            EXPECT_LT(price(courier, service, zones[i - 1], 2000), price(courier, service, zones[i], 2000)) << courier;
    // The cheaper service of a courier is the slower one; couriers differ.
    EXPECT_LT(price("jne", "OKE", Zone::NearIsland, 2000), price("jne", "REG", Zone::NearIsland, 2000));
    // Together with the line above this orders the three services by price: OKE, then REG, then
    // YES.
    EXPECT_LT(price("jne", "REG", Zone::NearIsland, 2000), price("jne", "YES", Zone::NearIsland, 2000));
    EXPECT_NE(price("jne", "REG", Zone::NearIsland, 2000), price("tiki", "REG", Zone::NearIsland, 2000));
    // The fast services do not reach the far zones.
    const auto remote = Quote("jne", Zone::Remote, 1000);
    // A known courier still gets an answer for the farthest zone; only the fast service is left
    // out of its list.
    ASSERT_TRUE(remote);
    for (const auto& offer : remote->costs) EXPECT_NE(offer.service, "YES");
    // An unknown courier gives no quote at all, which differs from a quote without offers.
    EXPECT_FALSE(Quote("jnx", Zone::SameCity, 1000));
}

TEST(CourierServiceTest, ZonesFollowCityProvinceAndIsland) {
    using courier::Zone;
    using courier::ZoneBetween;
    // Each pair is a city id and its province id. ZoneBetween is given no region table, so cities
    // that SmallTable lacks, such as 23 in province 9, can be used here.
    EXPECT_EQ(ZoneBetween({152, 6}, {152, 6}), Zone::SameCity);
    EXPECT_EQ(ZoneBetween({152, 6}, {153, 6}), Zone::SameProvince);
    EXPECT_EQ(ZoneBetween({152, 6}, {23, 9}), Zone::SameIsland);   // Jawa Barat
    EXPECT_EQ(ZoneBetween({152, 6}, {114, 1}), Zone::NearIsland);  // Bali
    EXPECT_EQ(ZoneBetween({152, 6}, {254, 28}), Zone::FarIsland);  // Sulawesi Selatan
    EXPECT_EQ(ZoneBetween({152, 6}, {157, 24}), Zone::Remote);     // Papua
    // Swapping the two ends must not change the zone.
    EXPECT_EQ(ZoneBetween({157, 24}, {152, 6}), Zone::Remote);     // and back
}

TEST(CourierServiceTest, AWrongOrMissingKeyIsRefusedEverywhere) {
    CourierService service(kKey, SmallTable());
    const std::string invalid = "Invalid key. API key tidak ditemukan di database RajaOngkir.";
    // "/nowhere" is no path of the service. It must still get the key message, which shows that
    // the key is checked before an unknown path is reported.
    for (std::string path : {"/province", "/city", "/subdistrict", "/cost", "/nowhere"}) {
        // Built with Request because Get would add the right key.
        HttpRequest missing = Request("GET", std::string(courier::kBasePath) + path);
        // The cost look-up is sent by POST elsewhere in these tests, so the missing key is the
        // only thing wrong here.
        if (path == "/cost") missing.method = "POST";
        EXPECT_EQ(ErrorDescription(Call(service, missing)), invalid) << path;
        HttpRequest wrong = missing;
        // Same length as kKey and equal up to the last character, so comparing only the length or
        // the beginning would let it through.
        wrong.headers["key"] = "0123456789abcdef0123456789abcdee";
        EXPECT_EQ(ErrorDescription(Call(service, wrong)), invalid) << path;
    }
    // The key as a query parameter is taken too.
    EXPECT_EQ(Call(service, Request("GET", std::string(courier::kBasePath) + "/province", {{"key", kKey}})).status, 200);
}

// Each case spoils one thing, so the description shows which check answered. "1000g" and
// 99999999999999 fail as numbers, while 0 and 30001 are read and then found out of range. City 152
// exists but lies in province 6, so asking for it in province 1 finds nothing. "jne:" splits into
// jne and an empty name, and the empty name is refused like an unknown courier.
TEST(CourierServiceTest, EveryBadRequestGetsAnErrorEnvelope) {
    CourierService service(kKey, SmallTable());
    struct Case {
        const char* what;
        HttpRequest request;
        // Compared in full, so a change to the wording of an error needs a change here too.
        const char* description;
    } cases[] = {
        {"a province id that is text", Get("/city", {{"province", "abc"}}), "Bad request. Province tidak valid"},
        {"an unknown province", Get("/city", {{"province", "99"}}), "Bad request. Province tidak ditemukan"},
        {"a city of another province", Get("/city", {{"province", "1"}, {"id", "152"}}), "Bad request. City tidak ditemukan"},
        {"a province id of 0", Get("/province", {{"id", "0"}}), "Bad request. ID tidak valid"},
        {"subdistricts of no city", Get("/subdistrict"), "Bad request. City harus diisi"},
        {"subdistricts of an unknown city", Get("/subdistrict", {{"city", "9999"}}), "Bad request. City tidak ditemukan"},
        {"a negative city", Get("/subdistrict", {{"city", "-3"}}), "Bad request. City tidak valid"},
        {"no origin", CostForm("originType=city&destination=2096&destinationType=subdistrict&weight=1000&courier=jne"),
         "Bad request. Origin harus diisi"},
        {"no destination type", CostForm("origin=152&originType=city&destination=2096&weight=1000&courier=jne"),
         "Bad request. DestinationType harus diisi"},
        {"an origin type that is neither", CostForm("origin=152&originType=town&destination=2096&destinationType=subdistrict&weight=1&courier=jne"),
         "Bad request. OriginType harus city atau subdistrict"},
        {"a non-numeric destination", CostForm(Form("Gambir", "1000", "jne")), "Bad request. Destination tidak valid"},
        {"an unknown destination", CostForm(Form("77777", "1000", "jne")), "Bad request. Destination tidak ditemukan"},
        {"an unknown origin city", CostForm("origin=999&originType=city&destination=2096&destinationType=subdistrict&weight=1&courier=jne"),
         "Bad request. Origin tidak ditemukan"},
        {"no weight", CostForm("origin=152&originType=city&destination=2096&destinationType=subdistrict&courier=jne"),
         "Bad request. Weight harus diisi"},
        {"a weight with a unit", CostForm(Form("2096", "1000g", "jne")), "Bad request. Weight tidak valid"},
        {"a weight of 0", CostForm(Form("2096", "0", "jne")), "Bad request. Weight harus lebih dari 0 dan paling banyak 30000 gram"},
        {"a weight above 30 kg", CostForm(Form("2096", "30001", "jne")), "Bad request. Weight harus lebih dari 0 dan paling banyak 30000 gram"},
        {"a weight past the integers", CostForm(Form("2096", "99999999999999", "jne")), "Bad request. Weight tidak valid"},
        {"an unknown courier", CostForm(Form("2096", "1000", "jnx")), "Bad request. Kurir yang valid adalah jne, pos, tiki, jnt, dan sicepat."},
        {"one unknown among several", CostForm(Form("2096", "1000", "jne:")), "Bad request. Kurir yang valid adalah jne, pos, tiki, jnt, dan sicepat."},
        {"no courier", CostForm(Form("2096", "1000", "")), "Bad request. Kurir yang valid adalah jne, pos, tiki, jnt, dan sicepat."},
        {"a malformed escape", CostForm(Form("2096", "1000", "jne%G1")), "Bad request. Form tidak dapat dibaca"},
        {"a body over the limit", CostForm(Form("2096", "1000", "jne") + "&pad=" + std::string(courier::kMaxFormBytes, 'x')),
         "Bad request. Request terlalu besar"},
        {"a method the path does not take", Request("DELETE", std::string(courier::kBasePath) + "/province", {}, "", {{"key", kKey}}),
         "Bad request. Endpoint DELETE /courier/province tidak dikenal"},
    };
    // ErrorDescription also checks the status 400 and the bare envelope for every case.
    for (auto& c : cases) EXPECT_EQ(ErrorDescription(Call(service, c.request)), c.description) << c.what;
}

TEST(CourierServiceTest, ABodyDeclaredTooLargeIsRefusedFromItsHeader) {
    CourierService service(kKey, SmallTable());
    // Works on the route table directly, because the screen has to judge a request from its head,
    // before there is a body to handle.
    server::RouteTable table(service.Routes());
    HttpRequest head = CostForm("");
    // One byte over the limit, while the body itself is empty, so a refusal can only come from the
    // declared length.
    head.headers["content-length"] = std::to_string(courier::kMaxFormBytes + 1);
    auto match = table.Find(head);
    // A route may have no screen, and calling an empty one would throw, so both the match and the
    // screen are checked first.
    ASSERT_TRUE(match && match->route->screen);
    auto refusal = match->route->screen(head);
    ASSERT_TRUE(refusal);
    // The same text as for a body that really is too large, so a client sees no difference between
    // the two.
    EXPECT_EQ(ErrorDescription(*refusal), "Bad request. Request terlalu besar");
    head.headers["content-length"] = "120";
    // An empty result means that the screen has no objection.
    EXPECT_FALSE(match->route->screen(head));
}

} // namespace
} // namespace backend::testing

// The courier service's region tables: the compiled-in subset, loading a
// folder of CSV files, and the rows such a folder may not hold.

#include <fstream>

#include "backend/Backend.h"
#include "backend/courier/CourierKey.h"
#include "backend/courier/RegionTable.h"
#include "tests/backend/server_test_support.h"

namespace backend::coretest {
namespace {

using courier::RegionError;
using courier::RegionTable;

constexpr const char* kProvinceHeader = "province_id,province\n";
constexpr const char* kCityHeader = "city_id,province_id,province,type,city_name,postal_code\n";
constexpr const char* kSubdistrictHeader = "subdistrict_id,province_id,province,city_id,city,type,subdistrict_name\n";

// Each stream is a temporary that closes at the end of its statement, so the files are complete on
// disk when this returns.
void WriteTables(const std::filesystem::path& dir, const std::string& provinces, const std::string& cities,
                 const std::string& subdistricts) {
    std::ofstream(dir / "province.csv") << provinces;
    std::ofstream(dir / "city.csv") << cities;
    std::ofstream(dir / "subdistrict.csv") << subdistricts;
}

TEST(CourierRegionsTest, TheBuiltInTableHoldsEveryProvinceAndTheShopsCity) {
    RegionTable table = RegionTable::BuiltIn();
    // Asserted because front() and back() on an empty list would be undefined.
    ASSERT_EQ(table.Provinces().size(), 34u);
    EXPECT_EQ(table.Provinces().front().name, "Bali");
    EXPECT_EQ(table.Provinces().back().name, "Sumatera Utara");
    const courier::CityRow* shop = table.FindCity(152);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->name, "Jakarta Pusat");
    EXPECT_EQ(shop->postalCode, "10540");
    EXPECT_EQ(table.CitiesOf(6).size(), 6u);
    auto central = table.SubdistrictsOf(152);
    ASSERT_EQ(central.size(), 8u);
    EXPECT_EQ(central.front().name, "Cempaka Putih");
    EXPECT_EQ(central.back().id, 2102);
    int provincesWithCities = 0, citiesWithSubdistricts = 0;
    // Each comparison adds 0 or 1, so the sum counts the provinces that have at least one city;
    // the next line does the same for cities and their subdistricts.
    for (const auto& province : table.Provinces()) provincesWithCities += !table.CitiesOf(province.id).empty();
    for (const auto& city : table.Cities()) citiesWithSubdistricts += !table.SubdistrictsOf(city.id).empty();
    EXPECT_GE(provincesWithCities, 3);
    EXPECT_GE(citiesWithSubdistricts, 12);
}

// The rows cover a comma inside quotes, a doubled quote that stands for one, \r\n line ends and a
// blank line that must be skipped. "Gam""bir" in the file thus reads as Gam"bir.
TEST(CourierRegionsTest, AFolderOfTablesLoadsWithQuotedFieldsAndWindowsLineEnds) {
    TempDir dir;
    WriteTables(dir.Path(), std::string(kProvinceHeader) + "6,DKI Jakarta\r\n",
                std::string(kCityHeader) + "152,6,DKI Jakarta,Kota,\"Jakarta, Pusat\",10540\r\n\r\n",
                std::string(kSubdistrictHeader) + "2096,6,DKI Jakarta,152,Jakarta Pusat,Kota,\"Gam\"\"bir\"\n");
    RegionTable table = RegionTable::Load(dir.Path());
    ASSERT_NE(table.FindCity(152), nullptr);
    EXPECT_EQ(table.FindCity(152)->name, "Jakarta, Pusat");
    EXPECT_EQ(table.FindSubdistrict(2096)->name, "Gam\"bir");
    EXPECT_EQ(table.SubdistrictCount(), 1u);
    EXPECT_EQ(table.FindProvince(7), nullptr);
}

// Each case spoils one table and leaves the other two valid, so the error can only come from the
// spoiled one. Faults within a row are reported by file and line, while broken references and
// duplicates are reported by the row's id.
TEST(CourierRegionsTest, UnreadableTablesAreRefusedNamingFileAndLine) {
    const std::string provinces = std::string(kProvinceHeader) + "6,DKI Jakarta\n";
    const std::string cities = std::string(kCityHeader) + "152,6,DKI Jakarta,Kota,Jakarta Pusat,10540\n";
    const std::string subdistricts = std::string(kSubdistrictHeader) + "2096,6,DKI Jakarta,152,Jakarta Pusat,Kota,Gambir\n";
    struct Case {
        const char* what;
        std::string provinces, cities, subdistricts;
        const char* message;
    } cases[] = {
        {"a wrong header", "id,name\n6,DKI Jakarta\n", cities, subdistricts, "province.csv line 1: unexpected header"},
        {"an empty file", "", cities, subdistricts, "province.csv line 0: empty"},
        {"a missing field", provinces, std::string(kCityHeader) + "152,6,DKI Jakarta,Kota,Jakarta Pusat\n", subdistricts,
         "city.csv line 2: expected 6 fields, found 5"},
        {"an id that is text", provinces, cities, std::string(kSubdistrictHeader) + "x1,6,DKI Jakarta,152,J,Kota,G\n",
         "subdistrict.csv line 2: subdistrict_id is not a positive number"},
        {"a city of an unknown province", provinces, std::string(kCityHeader) + "152,9,Jawa Barat,Kota,J,1\n", subdistricts,
         "city 152 lies in an unknown province"},
        {"a subdistrict of an unknown city", provinces, cities, std::string(kSubdistrictHeader) + "1,6,DKI Jakarta,153,J,Kota,G\n",
         "subdistrict 1 lies in an unknown city"},
        {"a city twice", provinces, cities + "152,6,DKI Jakarta,Kota,Jakarta Pusat,10540\n", subdistricts, "city 152 appears twice"},
    };
    for (const auto& c : cases) {
        try {
            RegionTable::FromText(c.provinces, c.cities, c.subdistricts, "dir");
            ADD_FAILURE() << c.what << " was read";
        } catch (const RegionError& e) {
            // Looks for the message as a part of the text, so the error may say more around it.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
    TempDir empty;
    EXPECT_THROW(RegionTable::Load(empty.Path()), RegionError);
}

// The steps share one folder: the first call makes the key file, and the later ones find it there.
TEST(CourierRegionsTest, TheKeyIsMadeOnceOwnerOnlyAndASettingReplacesIt) {
    TempDir dir;
    const std::string key = courier::LoadOrCreateCourierKey(dir.Path(), json::object());
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The same key coming back shows that it was read from the file and not made anew.
    EXPECT_EQ(courier::LoadOrCreateCourierKey(dir.Path(), json::object()), key);
    const auto perms = std::filesystem::status(dir.Path() / courier::kCourierKeyFileName).permissions();
    // Masks out the owner's bits; nothing may remain for group or others.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all), std::filesystem::perms::none);
    // The setting wins although a key file already exists.
    EXPECT_EQ(courier::LoadOrCreateCourierKey(dir.Path(), {{"courierApiKey", "other"}}), "other");
    // Once others can read the file, loading has to fail rather than go on with that key.
    std::filesystem::permissions(dir.Path() / courier::kCourierKeyFileName, std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    EXPECT_THROW(courier::LoadOrCreateCourierKey(dir.Path(), json::object()), std::runtime_error);
}

// The service as mounted: its key, its path, a folder of full tables.
TEST(CourierRegionsTest, TheBackendServesTheTablesOfItsRegionsFolder) {
    TempDir data, regions;
    // Two provinces are enough to tell this folder from the built-in table, which holds 34.
    // Subdistrict 9001 lies in city 900, which lies in province 40, so the references hold and the
    // tables load.
    WriteTables(regions.Path(), std::string(kProvinceHeader) + "6,DKI Jakarta\n40,Ujung\n",
                std::string(kCityHeader) + "152,6,DKI Jakarta,Kota,Jakarta Pusat,10540\n900,40,Ujung,Kota,Tepi,99999\n",
                std::string(kSubdistrictHeader) + "9001,40,Ujung,900,Tepi,Kota,Pantai\n");
    BackendOptions options;
    options.dataDir = data.Path();
    options.rulesFile = DefaultRulesFile();
    options.seedDemoShop = false;
    options.courierRegions = regions.Path();
    options.log = [](const std::string&) {};
    Backend server(options);
    server.Start();
    EXPECT_EQ(server.CourierApiLink(), server.BaseUrl() + "/courier");
    HttpClient client(server.Port());
    // The courier service takes its key in a header named "key", not as a bearer token.
    const std::map<std::string, std::string> key = {{"key", server.CourierApiKey()}};
    Reply provinces = client.Send("GET", "/courier/province", "", key);
    ASSERT_EQ(provinces.status, 200) << provinces.body;
    EXPECT_EQ(provinces.Json()["rajaongkir"]["results"].size(), 2u);
    Reply subdistricts = client.Send("GET", "/courier/subdistrict?city=900", "", key);
    EXPECT_EQ(subdistricts.Json()["rajaongkir"]["results"][0]["subdistrict_name"], "Pantai");
    // The origin is given as a city and the destination as a subdistrict, so the parcel goes from
    // city 152 to subdistrict 9001 in city 900, and both kinds of place must be found in the
    // folder's tables.
    Reply cost = client.Send("POST", "/courier/cost",
                             "origin=152&originType=city&destination=9001&destinationType=subdistrict&weight=2000&courier=tiki",
                             {{"key", server.CourierApiKey()}, {"content-type", "application/x-www-form-urlencoded"}});
    ASSERT_EQ(cost.status, 200) << cost.body;
    EXPECT_FALSE(cost.Json()["rajaongkir"]["results"][0]["costs"].empty());
    // Sent without the key. The refusal is a 400, repeated as the status code inside the JSON
    // body.
    Reply refused = client.Send("GET", "/courier/province");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.Json()["rajaongkir"]["status"]["code"], 400);
    server.Stop();

    // A folder that cannot be read stops the start with its reason.
    std::filesystem::remove(regions.Path() / "city.csv");
    // Built outside the try block, since reading the tables is expected to fail in Start and not
    // in the constructor. The options are the same as before; only city.csv is gone.
    Backend broken(options);
    try {
        broken.Start();
        ADD_FAILURE() << "started without a city table";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("city.csv"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace backend::coretest

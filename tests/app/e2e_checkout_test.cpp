// The checkout through the real dunmarel program, headless, driven by its
// automation driver against a local backend started in this test with the
// demo shop and its courier-cost service: a customer with an address in the
// profile puts three pieces of two items into the cart, checks the cart
// step, gets the profile's region preselected and the courier's services,
// sees the price and the estimate, reads the bank accounts, places the
// order, answers the rating question and finds the order in the order list;
// a second order goes to an address typed on the address step.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <string>

#include "app/Records/RatingEnum.h"
#include "app/Utilities/Utility.h"
#include "backend/courier/RegionTable.h"
#include "backend/courier/Tariff.h"
#include "backend_fixture.h"
#include "tests/support/ProgramRun.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

const char* const kTiles = "Panel Parent/ShopPanel/Content/ShopItemScroll/Viewport/ShopItemDataParent";

// The shop's city is Jakarta Pusat (152, DKI Jakarta); the profile's
// subdistrict is Denpasar Barat (1573) in Denpasar (114, Bali).
constexpr int kProfileProvince = 1, kProfileCity = 114, kProfileSubdistrict = 1573;

class E2ECheckout : public ::testing::Test {
protected:
    testing_app::BackendTestRun backend{[] {
        testing_app::BackendRunOptions options;
        options.seedDemoShop = true;
        return options;
    }()};
    std::filesystem::path dir = backend.Folder() / "e2e";

    void SetUp() override {
        std::filesystem::create_directories(dir);
        nlohmann::ordered_json settings = {{"Extends", std::string(DUNMAREL_SOURCE_DIR) + "/config/dunmarel.json"},
                                           {"CourierManager", {{"ApiKey", backend.Server().CourierApiKey()}}}};
        std::ofstream(dir / "settings.json") << settings.dump(2);
    }

    testsupport::ProgramResult Run(const std::string& script) {
        return testsupport::RunHeadless(dir, script,
                                        "--backend " + backend.Server().BaseUrl() + " --config " + (dir / "settings.json").string());
    }

    // Registers a customer and stores a delivery region in the profile.
    std::string RegisterWithAddress() {
        auto registered = Run("waitfor //LoginPanel visible 30\n"
                              "waitfor //FaderPanel hidden 5\n"
                              "click //CreateNewUserButton\n"
                              "waitfor //RegisterPanel visible 10\n"
                              "waitfor //FaderPanel hidden 5\n"
                              "type //NameInputField Wayan Sudarsana\n"
                              "type //PhoneNumberInputField 081234567890\n"
                              "type //EmailInputField wayan@example.com\n"
                              "type //PasswordInputField secret-pass-1\n"
                              "click //RegisterButton\n"
                              "waitfor //HomePanel visible 30\n"
                              "waitfor //BusyPanel hidden 30\n");
        EXPECT_EQ(registered.status, 0) << registered.output;
        auto profiles = backend.AdminGet("ProfileData");
        EXPECT_EQ(profiles.size(), 1u) << profiles.dump();
        if (profiles.size() != 1) return "";
        const std::string id = profiles.begin().key();
        backend.AdminPut("ProfileData/" + id + "/_address", "Jl. Gatot Subroto 12");
        backend.AdminPut("ProfileData/" + id + "/ProvinceId", kProfileProvince);
        backend.AdminPut("ProfileData/" + id + "/ProvinceName", "Bali");
        backend.AdminPut("ProfileData/" + id + "/CityId", kProfileCity);
        backend.AdminPut("ProfileData/" + id + "/CityName", "Denpasar");
        backend.AdminPut("ProfileData/" + id + "/SubdistrictId", kProfileSubdistrict);
        backend.AdminPut("ProfileData/" + id + "/SubdistrictName", "Denpasar Barat");
        return id;
    }
};

// Signed in again by the saved sign-in; two pieces of size M of Item001
// (Rp89.000 each) and one of size L of Item003 (Rp249.000) into the cart.
const std::string kFillCart = std::string("waitfor //HomePanel visible 30\n"
                                          "waitfor //FaderPanel hidden 10\n"
                                          "waitfor //BusyPanel hidden 30\n"
                                          "click Panel Parent/HomePanel/Content/ContentParent/Men\n"
                                          "waitfor //BusyPanel hidden 10\n"
                                          "click ") + kTiles + "/Item001\n"
                              "waitfor //ShopItemDetailPanel visible 5\n"
                              "waitfor //BusyPanel hidden 10\n"
                              "type //SizeQuantityContentParent/M/TotalOrderInputField 2\n"
                              "click //AddToCartButton\n"
                              "waitfor //ShopItemDetailPanel hidden 10\n"
                              "waitfor //BusyPanel hidden 10\n"
                              "click " + kTiles + "/Item003\n"
                              "waitfor //ShopItemDetailPanel visible 5\n"
                              "waitfor //BusyPanel hidden 10\n"
                              "type //SizeQuantityContentParent/L/TotalOrderInputField 1\n"
                              "click //AddToCartButton\n"
                              "waitfor //ShopItemDetailPanel hidden 10\n"
                              "waitfor //BusyPanel hidden 10\n";

// The cart from the bottom bar; the region chain of the profile runs by
// itself up to the courier's offers, under the busy overlay.
const std::string kOpenCart = "click //ButtonParent/Cart\n"
                              "waitfor //CartPanel visible 5\n"
                              "waitfor //BusyPanel visible 10\n"
                              "waitfor //BusyPanel hidden 20\n";

// The offers of JNE for the profile's subdistrict, as the service makes them.
backend::courier::CourierOffers JneOffers(int grams) {
    const auto zone = backend::courier::ZoneBetween({152, 6}, {kProfileCity, kProfileProvince});
    return backend::courier::Quote("jne", zone, grams).value_or(backend::courier::CourierOffers{});
}

} // namespace

TEST_F(E2ECheckout, AProfileAddressOrderFromCartToRatingQuestion) {
    const std::string user = RegisterWithAddress();
    ASSERT_FALSE(user.empty());
    // The regular service, wherever JNE lists it.
    const auto offers = JneOffers(2000);
    std::size_t regular = 0;
    while (regular < offers.costs.size() && offers.costs[regular].service != "REG") ++regular;
    ASSERT_LT(regular, offers.costs.size());
    const auto& reg = offers.costs[regular];
    ASSERT_EQ(reg.etd.find_first_not_of("0123456789-"), std::string::npos) << "JNE writes its days as a range: " << reg.etd;
    const std::string script = kFillCart + kOpenCart +
        "expect //CurrentStateText text=CART\n"
        "expect //WeightValueText text=3 x 0.5Kg = 2kg\n"
        "expect //ItemTotalPriceText text=Rp427.000\n"
        "expect //CartTab//NextButton interactable\n"
        "click //CartTab//NextButton\n"
        "expect //UseProfileAddress visible\n"
        "expect //ProvinceDropdown hidden\n"
        "expect //CarrierMethodDropdown text=JNE\n"
        "expect //AddressTab//NextButton disabled\n"
        "dump Panel Parent/CartPanel\n"
        "select //CarrierServiceDropDown " + std::to_string(regular + 1) + "\n"
        "expect //CarrierServiceDescriptionValueText text=" + reg.description + "\n"
        "expect //CarrierCostValueText text=" + Utility::ToCurrencyFormat(reg.value) + "\n"
        "expect //CarrierETAValueText text=" + reg.etd + " hari\n"
        "expect //AddressTab//NextButton interactable\n"
        "dump Panel Parent/CartPanel\n"
        // The back key goes through the steps.
        "key escape\n"
        "expect //CartTab//NextButton visible\n"
        "click //CartTab//NextButton\n"
        "click //AddressTab//NextButton\n"
        "select //PaymentMethodDropdown 1\n"
        "expect //PaymentMethodInfoText text=\"No rek: 9876543210\\nA / N BRV Store\"\n"
        "select //PaymentMethodDropdown 0\n"
        "expect //PaymentMethodInfoText text=\"No rek: 1234567890\\nA / N BRV Store\"\n"
        "expect //TotalPriceValueText text=" + Utility::ToCurrencyFormat(427000 + reg.value) + "\n"
        "expect //OrderButton interactable\n"
        "click //OrderButton\n"
        "waitfor //MessageDialog visible 20\n"
        "expect //MessageDialog/Title text=Order Berhasil\n"
        "expect //MessageDialog/Message text=\"Order telah berhasil dilakukan, anda dapat mengirim pesan agar pesanan cepat diproses oleh kami. \\nTerima Kasih, \\nBRV\"\n"
        "expect //ChoiceDialog hidden\n"
        "expect //TotalPriceValueText text=Rp0\n"
        "expect //ItemTotalPriceText text=Rp0\n"
        "expect //CarrierETAValueText text=-\n"
        "click //MessageDialog/Ok\n"
        "waitfor //ChoiceDialog visible 5\n"
        "expect //ChoiceDialog/Title text=Suka Berbelanja di BRV?\n"
        "expect //ChoiceDialog/Message text=Berikan Kami Rating\n"
        "click //ChoiceDialog/Rate app\n"
        "waitfor //BusyPanel hidden 10\n"
        "expect @browser text=https://shop.example.com/dunmarel/rate\n"
        "expect //WeightValueText text=0 x 0.5Kg = 0kg\n"
        "expect //CartTab//NextButton disabled\n"
        // The back key on the cart step leaves for the home screen.
        "key escape\n"
        "expect Panel Parent/HomePanel visible\n"
        // The order list shows the order with the items and the shipping.
        "waitfor //BusyPanel hidden 10\n"
        "click //ButtonParent/Order\n"
        "waitfor //OrderPanel visible 5\n"
        "waitfor //OrderTotalText text=\"" + Utility::ToCurrencyFormat(427000 + reg.value) + "\" 10\n"
        "expect //OrderStatusText text=Waiting\n";
    auto r = Run(script);
    ASSERT_EQ(r.status, 0) << r.output;

    auto orders = backend.AdminGet("OrderData");
    ASSERT_EQ(orders.size(), 1u) << orders.dump(2);
    const auto& order = *orders.begin();
    EXPECT_EQ(order["UserId"], user);
    EXPECT_EQ(order["PaymentMethod"], "BCA");
    EXPECT_EQ(order["CarrierMethod"], "JNE");
    EXPECT_EQ(order["CourierCost"], reg.value);
    EXPECT_EQ(order["Address"], "Jl. Gatot Subroto 12");
    EXPECT_EQ(order["Province"], "Bali");
    EXPECT_EQ(order["City"], "Denpasar");
    EXPECT_EQ(order["Subdistrict"], "Denpasar Barat");
    EXPECT_EQ(order["CartItemList"].size(), 2u);
    // The shop sees it with its own program.
    auto listed = testsupport::RunCommand(testsupport::BuiltProgram("dunmarel-backend") + " orders --data-dir " +
                                          (backend.Folder() / "backend").string() + " 2>&1");
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_NE(listed.output.find(orders.begin().key() + "\twaiting\t" + user + "\t\t3\t"), std::string::npos) << listed.output;
    auto carts = backend.AdminGet("Cart");
    for (auto& cart : carts) {
        if (cart["UserId"] != user) continue;
        EXPECT_TRUE(!cart.contains("ItemDataList") || cart["ItemDataList"].empty()) << cart.dump();
    }
    EXPECT_EQ(backend.AdminGet("ProfileData/" + user + "/Rating"), static_cast<int>(RatingEnum::Rated)) << "rated, and saved";
}

TEST_F(E2ECheckout, ATypedAddressOrderCarriesTheTypedNamesAndADeclineAsksNoMore) {
    const std::string user = RegisterWithAddress();
    ASSERT_FALSE(user.empty());
    // Kota Yogyakarta's first subdistrict, found by name in the service's own table.
    const auto regions = backend::courier::RegionTable::BuiltIn();
    auto position = [](auto rows, auto matches) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (matches(rows[i])) return static_cast<int>(i) + 1; // behind "-"
        return -1;
    };
    const int province = position(std::span(regions.Provinces()), [](const auto& p) { return p.id == 5; });
    const int city = position(regions.CitiesOf(5), [](const auto& c) { return c.type == "Kota" && c.name == "Yogyakarta"; });
    ASSERT_GT(city, 0);
    const auto subdistricts = regions.SubdistrictsOf(regions.CitiesOf(5)[static_cast<std::size_t>(city - 1)].id);
    ASSERT_FALSE(subdistricts.empty());
    const std::string subdistrictName = subdistricts.front().name;

    auto orderTo = [&](const std::string& address) {
        return kOpenCart +
               "click //CartTab//NextButton\n"
               "toggle //UseProfileAddress off\n"
               "type //AddressInputField " + address + "\n"
               "select //ProvinceDropdown " + std::to_string(province) + "\n"
               "waitfor //BusyPanel hidden 10\n"
               "select //CityDropdown " + std::to_string(city) + "\n"
               "waitfor //BusyPanel hidden 10\n"
               "select //SubdistrictDropdown 1\n"
               "waitfor //BusyPanel hidden 10\n"
               "expect //AddressTab//NextButton disabled\n"
               // TIKI, and its first service.
               "select //CarrierMethodDropdown 2\n"
               "waitfor //BusyPanel hidden 10\n"
               "select //CarrierServiceDropDown 1\n"
               "click //AddressTab//NextButton\n"
               "click //OrderButton\n"
               "waitfor //MessageDialog visible 20\n"
               "click //MessageDialog/Ok\n";
    };
    // A row opened for editing closes on the back key, and the cart stays.
    const std::string run = kFillCart + kOpenCart +
        "click //ContentParent/CartItem/EditButton\n"
        "waitfor //ShopItemDetailPanel visible 5\n"
        "key escape\n"
        "wait 0.2\n"
        "expect //ShopItemDetailPanel hidden\n"
        "expect Panel Parent/CartPanel visible\n"
        "expect //CartTab//NextButton interactable\n"
        "click //ButtonParent/Home\n" +
        orderTo("Jl. Malioboro 5") +
        "waitfor //ChoiceDialog visible 5\n"
        "click //ChoiceDialog/No, thanks\n"
        "expect //ChoiceDialog hidden\n"
        "waitfor //BusyPanel hidden 10\n"
        // A second order in the same run: no question after it.
        "click //ButtonParent/Home\n" + kFillCart + orderTo("Jl. Kaliurang 7") +
        "wait 1\n"
        "expect //ChoiceDialog hidden\n"
        "log\n";
    auto r = Run(run);
    ASSERT_EQ(r.status, 0) << r.output;
    std::size_t questions = 0;
    for (auto at = r.output.find("[Choice box] Suka Berbelanja di BRV?"); at != std::string::npos;
         at = r.output.find("[Choice box] Suka Berbelanja di BRV?", at + 1))
        ++questions;
    EXPECT_EQ(questions, 1u) << "asked after the first order only";

    auto orders = backend.AdminGet("OrderData");
    ASSERT_EQ(orders.size(), 2u) << orders.dump(2);
    std::set<std::string> addresses;
    for (const auto& order : orders) {
        addresses.insert(order["Address"].get<std::string>());
        EXPECT_EQ(order["Province"], "DI Yogyakarta");
        EXPECT_EQ(order["City"], "Kota Yogyakarta");
        EXPECT_EQ(order["Subdistrict"], subdistrictName);
        EXPECT_EQ(order["CarrierMethod"], "TIKI");
        EXPECT_GT(order["CourierCost"].get<int>(), 0);
    }
    EXPECT_EQ(addresses, (std::set<std::string>{"Jl. Malioboro 5", "Jl. Kaliurang 7"}));
    EXPECT_EQ(backend.AdminGet("ProfileData/" + user + "/Rating"), static_cast<int>(RatingEnum::NotRated))
        << "a decline is kept in memory only";
    EXPECT_EQ(backend.AdminGet("ProfileData/" + user + "/ProvinceName"), "Bali") << "the profile's own region is untouched";
}

// The cart screen with its real templates against a scripted courier-cost
// service on loopback: the rows and the weight line, the region chain from
// the profile, the courier's services with price and estimate, when an order
// may be placed, answers that arrive after the choice changed, and failed
// replies. The cart is put into the cart store by hand.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

#include "catalogue_fixture.h"

#include "app/Items/CartItem.h"
#include "app/Items/CheckoutTabs.h"
#include "app/Managers/CourierManager.h"
#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Panels/BusyPanel.h"
#include "app/Panels/CartPanel.h"
#include "app/Records/ProfileData.h"
#include "app/Utilities/Utility.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Templates.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "tests/platform/LoopbackServer.h"
#include "tests/support/PumpUntil.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;
using testing_app::CatalogueRun;

namespace {

// Wraps a JSON array in the reply form of the courier-cost service. The text is inserted as it is,
// so it must already be valid JSON.
std::string Envelope(const std::string& results) {
    return R"({"rajaongkir":{"query":{},"status":{"code":200,"description":"OK"},"results":)" + results + "}}";
}

// Two provinces, a city in each (two in Bali), a few subdistricts, and the
// offers of three couriers; every id as a text, as the service writes them.
std::string Answer(const std::string& target, const std::string& body) {
    // The branches look for parts of the target. The slash matters here: "/province" finds the
    // province list but not "city?province=1", where a question mark comes before the word.
    if (target.find("/province") != std::string::npos)
        return Envelope(R"([{"province_id":"1","province":"Bali"},{"province_id":"6","province":"DKI Jakarta"}])");
    if (target.find("city?province=1") != std::string::npos)
        return Envelope(R"([{"city_id":"17","province_id":"1","type":"Kabupaten","city_name":"Badung"},)"
                        R"({"city_id":"114","province_id":"1","type":"Kota","city_name":"Denpasar"}])");
    if (target.find("city?province=6") != std::string::npos)
        return Envelope(R"([{"city_id":"152","province_id":"6","type":"Kota","city_name":"Jakarta Pusat"}])");
    if (target.find("subdistrict?city=114") != std::string::npos)
        return Envelope(R"([{"subdistrict_id":"1573","city_id":"114","subdistrict_name":"Denpasar Barat"},)"
                        R"({"subdistrict_id":"1574","city_id":"114","subdistrict_name":"Denpasar Selatan"}])");
    if (target.find("subdistrict?city=152") != std::string::npos)
        return Envelope(R"([{"subdistrict_id":"2096","city_id":"152","subdistrict_name":"Gambir"}])");
    // Must stay below the two branches for 114 and 152, since it matches those targets too. It
    // gives Badung, city 17, an empty list, which the order test uses for an address without a
    // subdistrict.
    if (target.find("subdistrict?city=") != std::string::npos) return Envelope("[]");
    // Cost requests share one target and are told apart by the courier in the form. The offers
    // cover the shapes an estimate can take: "3-4" without a unit, "2 HARI" in days, "1-2 JAM" and
    // "48 JAM" in hours, and an empty one with a price of 0.
    if (target.find("/cost") != std::string::npos) {
        if (body.find("courier=jne") != std::string::npos)
            return Envelope(R"([{"code":"jne","name":"JNE","costs":[)"
                            R"({"service":"OKE","description":"Ongkos Kirim Ekonomis","cost":[{"value":38000,"etd":"3-4","note":""}]},)"
                            R"({"service":"REG","description":"Layanan Reguler","cost":[{"value":45000,"etd":"2 HARI","note":""}]},)"
                            R"({"service":"PROMO","description":"Tanpa harga","cost":[{"value":0,"etd":"","note":""}]}]}])");
        if (body.find("courier=pos") != std::string::npos)
            return Envelope(R"([{"code":"pos","name":"POS","costs":[)"
                            R"({"service":"Kilat","description":"Pos Kilat","cost":[{"value":41000,"etd":"1-2 JAM","note":""}]}]}])");
        // The code in this reply, "J&T", differs from the "jnt" in the request, so the panel
        // cannot rely on the two being equal.
        if (body.find("courier=jnt") != std::string::npos)
            return Envelope(R"([{"code":"J&T","name":"J&T Express","costs":[)"
                            R"({"service":"EZ","description":"Reguler","cost":[{"value":40000,"etd":"48 JAM","note":""}]}]}])");
        // Other couriers, TIKI for one, get an error status in the body and no results, though the
        // HTTP status around it is still 200.
        return R"({"rajaongkir":{"status":{"code":400,"description":"Courier tidak dikenal"}}})";
    }
    return "";
}

// The order of the options matters because the tests choose by position: JNE is 0, POS 1, TIKI 2,
// J&T 3, the no-cost courier 4 and the pick-up 5. Among the payment options, position 0 goes with
// the first bank account, 1 and 2 with the other.
nlohmann::ordered_json Settings() {
    auto settings = testing_app::CatalogueSettings();
    settings["CartPanel"] = nlohmann::ordered_json::parse(R"({
      "PaymentOptions": [{"Text": "BCA"}, {"Text": "Mandiri"}, {"Text": "BRI"}],
      "FirstBankAccount": {"Number": "111", "Name": "Toko Satu"},
      "OtherBankAccount": {"Number": "222", "Name": "Toko Dua"},
      "CarrierOptions": [{"Text": "JNE"}, {"Text": "POS"}, {"Text": "TIKI"}, {"Text": "J&T"},
                         {"Text": "Gratis Ongkir"}, {"Text": "Ambil di Toko"}],
      "StoreLink": "https://shop.example.com/rate"
    })");
    return settings;
}

// The fixture runs the app against a loopback server. The server's handler works beside the test,
// so the held words, the request log and the replacement reply are touched only under the mutex.
// They are declared before the server and therefore outlive it. A test changes a dropdown, pumps
// frames until the overlay is gone, then reads the widgets and the log.
struct CheckoutPanelTest : ::testing::Test {
    // The cart row and the cart panel are added to the run's template lists here; Panel()
    // dereferences its lookup and needs the panel listed.
    CatalogueRun run{Settings(), [](testing_app::AppTestRun& app) {
                         auto& registry = engine::TemplateRegistry::Global();
                         app.Gui().TemplateList.push_back(*registry.Find("CartItem"));
                         app.Gui().PanelTemplates.push_back(*registry.Find("CartPanel"));
                     }};
    // Requests whose target or form holds one of these words wait until it is taken out.
    std::mutex mutex;
    std::set<std::string> held;
    std::vector<std::string> asked; // "target form"
    std::string costReply;          // replaces the scripted cost answer when set
    loopback::Server courierService{[this](const loopback::ReceivedRequest& r, loopback::Connection& c) {
        const std::string request = r.Target + " " + r.Body;
        // Waits as long as a held word occurs in the request. The lock is taken anew in each round
        // and given up before the sleep, so that Hold, Release and Asked can get in meanwhile.
        for (;;) {
            {
                std::lock_guard lock(mutex);
                bool wait = false;
                for (const auto& word : held) wait = wait || request.find(word) != std::string::npos;
                if (!wait) break;
            }
            // When the sleep reports false, the handler ends without logging the request or
            // answering it.
            if (!c.Sleep(std::chrono::milliseconds(2))) return;
        }
        std::string reply;
        {
            std::lock_guard lock(mutex);
            // Logged only after the wait, so the log has the order of answering and a held request
            // is missing from it until its word is released. Tests use this to tell which answers
            // are already on their way.
            asked.push_back(request);
            reply = !costReply.empty() && r.Target.find("/cost") != std::string::npos ? costReply : "";
        }
        // A replacement is a complete HTTP reply and is written unchanged; an empty one stands for
        // the scripted answer with status 200.
        c.Write(reply.empty() ? loopback::Reply(200, Answer(r.Target, r.Body), "application/json") : reply);
    }};
    CourierManager* courier = nullptr;
    std::shared_ptr<ProfileData> profile;

    void SetUp() override {
        courier = run.App().Scene().Root().CreateChild("CourierManager")->AddComponent<CourierManager>();
        courier->ApiKey = "0123456789abcdef0123456789abcdef";
        // The "/courier" prefix becomes part of the request targets, as in "/courier/province",
        // which the test without a region checks for.
        courier->ApiLink = courierService.Url("/courier");
        run.LoadCatalogue({testing_app::Item("Shirt", "Male", false, 150000), testing_app::Item("Hat", "Male", false, 60000)});
        // The standard cart: one shirt in S, one in M and one hat in S. That makes three pieces
        // and 2 x 150000 + 60000 = 360000, the item total the courier tests build on.
        FirebaseDatabaseManager::CartItemDatabase().UserCart = CartWith({{"Shirt", {1, 1}}, {"Hat", {1}}});
        // The pointer is shared with the signed-in user's manager, so a test can change the
        // profile before Show and the panel sees it.
        profile = FirebaseAuthenticationManager::Instance()->ProfileData;
        // These ids occur in the scripted lists. With "-" at position 0, they stand for province
        // 1, city 2 and subdistrict 1 in the dropdowns.
        profile->ProvinceId = 1;
        profile->CityId = 114;
        profile->SubdistrictId = 1573;
        profile->ProvinceName = "Bali";
        profile->CityName = "Denpasar";
        profile->SubdistrictName = "Denpasar Barat";
    }

    // Builds a cart from article ids and piece counts. The counts belong to S, M and L in that
    // order, so {3, 2} means three in S and two in M; a line may have at most three counts.
    static std::shared_ptr<Cart> CartWith(const std::vector<std::pair<std::string, std::vector<int>>>& lines) {
        auto cart = std::make_shared<Cart>();
        cart->CartId = "Cart1";
        cart->UserId = "me";
        const char* sizes[] = {"S", "M", "L"};
        for (const auto& [item, pieces] : lines) {
            auto line = std::make_shared<CartItemData>();
            line->ShopItemId = item;
            for (std::size_t i = 0; i < pieces.size(); ++i) line->CartItemSizeList.emplace_back(sizes[i], pieces[i]);
            cart->ItemDataList.push_back(line);
        }
        return cart;
    }

    CartPanel& Panel() { return *run.App().Gui().GetPanel<CartPanel>(); }
    bool Busy() { return run.App().Gui().GetPanel<BusyPanel>()->GetObject()->ActiveSelf(); }
    // Runs one frame per round, because the app takes up the server's answers only while frames
    // run. The result is false if the condition was not met in time.
    bool PumpUntil(const std::function<bool()>& done) {
        return testsupport::PumpUntil([this] { run.App().Frames(1); }, done, 10);
    }
    // Shows the screen and waits until every courier request has been
    // answered (the province list is asked without the overlay).
    void Show() {
        run.App().Gui().ShowPanelOnly("Cart Panel", true, nullptr);
        // More than one option means that provinces have joined the "-". Waiting for the overlay
        // alone would miss this list. A failed ASSERT ends just this helper, not the test that
        // called it.
        ASSERT_TRUE(PumpUntil([this] { return Panel().ProvinceDropdown->Options().size() > 1; }));
        Settle();
    }
    // The first two frames let a choice send its requests and raise the overlay; without them the
    // wait could end before anything was asked. The last two let the widgets take over the
    // answers.
    void Settle() {
        run.App().Frames(2);
        ASSERT_TRUE(PumpUntil([this] { return !Busy(); }));
        run.App().Frames(2);
    }
    // The word is matched anywhere in the target or form, so "courier=jne" holds only JNE's cost
    // requests. Call it before the choice that sends the request, or the answer may already be
    // out.
    void Hold(const std::string& word) {
        std::lock_guard lock(mutex);
        held.insert(word);
    }
    // Nothing wakes the waiting handler; it notices the change at its next look, about two
    // milliseconds later.
    void Release(const std::string& word) {
        std::lock_guard lock(mutex);
        held.erase(word);
    }
    // Returns a copy made under the lock, so callers can go through it while the server adds more.
    std::vector<std::string> Asked() {
        std::lock_guard lock(mutex);
        return asked;
    }
    std::size_t CostsAsked() {
        std::size_t n = 0;
        // The comparison counts as 1 or 0, so n is the number of answered cost requests.
        for (const auto& a : Asked()) n += a.find("/cost") != std::string::npos;
        return n;
    }
    static std::vector<std::string> Options(const engine::Ref<engine::Dropdown>& dropdown) {
        std::vector<std::string> texts;
        for (const auto& option : dropdown->Options()) texts.push_back(option.Text);
        return texts;
    }
    static std::string Text(const engine::Ref<engine::Text>& text) { return text->GetText(); }
    bool OrderAllowed() { return Panel().OrderButton->Interactable(); }
    // Chooses a position and waits for the requests that follow. Position 0 is "-" in the region
    // and service lists but JNE in the courier list. Tests that hold an answer back must call
    // SetValue directly, since Settle would wait for the overlay.
    void Select(const engine::Ref<engine::Dropdown>& dropdown, int position) {
        dropdown->SetValue(position);
        Settle();
    }
};

} // namespace

TEST_F(CheckoutPanelTest, TheCartStepShowsOneRowPerLineTheWeightAndTheItemTotal) {
    // The weight is half a kilogram per piece, rounded up to whole kilograms: one piece is 0.5 and
    // shows 1kg, four are exactly 2, five are 2.5 and show 3kg. The totals follow from the
    // catalogue prices, as in 2 x 150000 + 2 x 60000 = 420000.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::vector<int>>> lines;
        std::size_t rows;
        const char* weight;
        int itemTotal;
        bool next;
    } cases[] = {
        {"empty cart", {}, 0, "0 x 0.5Kg = 0kg", 0, false},
        {"one piece", {{"Hat", {1}}}, 1, "1 x 0.5Kg = 1kg", 60000, true},
        {"two lines of two sizes, one piece each", {{"Shirt", {1, 1}}, {"Hat", {1, 1}}}, 2, "4 x 0.5Kg = 2kg", 420000, true},
        {"five pieces", {{"Shirt", {3, 2}}}, 1, "5 x 0.5Kg = 3kg", 750000, true},
        // A line whose article left the catalogue: no row, no weight, no price; still in the cart.
        {"a missing article", {{"Gone", {4}}, {"Hat", {2}}}, 1, "2 x 0.5Kg = 1kg", 120000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cart is replaced before the screen is shown, because the rows are built on showing.
        // The screen is not left between cases, so showing it again has to clear the earlier rows.
        FirebaseDatabaseManager::CartItemDatabase().UserCart = CartWith(c.lines);
        Show();
        EXPECT_EQ(Panel().CartItemList.size(), c.rows);
        // One more frame lets the removed row objects leave the parent before its children are
        // counted.
        run.App().Frames(1);
        EXPECT_EQ(Panel().ContentParent->ChildCount(), c.rows) << "the rows of the last showing are gone";
        EXPECT_EQ(Text(Panel().WeightValueText), c.weight);
        EXPECT_EQ(Text(Panel().ItemTotalPriceText), Utility::ToCurrencyFormat(c.itemTotal));
        EXPECT_EQ(Panel().CartStep->NextButton->Interactable(), c.next);
        EXPECT_EQ(Panel().TabPanel.Index(), 0);
    }
    // The last case left a single row, two hats at 60000. The row shows the article's name "Item
    // Hat", while the cart line holds only the id "Hat".
    auto* row = Panel().CartItemList.front().Get();
    EXPECT_EQ(row->CartItemNameText->GetText(), "Item Hat");
    EXPECT_EQ(row->CartItemTotalPriceText->GetText(), Utility::ToCurrencyFormat(120000));
}

TEST_F(CheckoutPanelTest, TheProfilesRegionIsPreselectedAndTheCouriersServicesListedWithoutATap) {
    Show();
    EXPECT_EQ(Text(Panel().WeightValueText), "3 x 0.5Kg = 2kg");
    // The profile's ids become positions: province 1 is the first entry after "-", city 114 the
    // second, subdistrict 1573 the first.
    EXPECT_EQ(Panel().ProvinceDropdown->Value(), 1);
    EXPECT_EQ(Options(Panel().CityDropdown), (std::vector<std::string>{"-", "Kabupaten Badung", "Kota Denpasar"}));
    EXPECT_EQ(Panel().CityDropdown->Value(), 2);
    EXPECT_EQ(Options(Panel().SubdistrictDropdown), (std::vector<std::string>{"-", "Denpasar Barat", "Denpasar Selatan"}));
    EXPECT_EQ(Panel().SubdistrictDropdown->Value(), 1);
    EXPECT_EQ(Options(Panel().CarrierServiceDropDown), (std::vector<std::string>{"-", "OKE", "REG", "PROMO"}));
    // The services are listed but none is chosen for the customer, so no delivery price counts
    // yet.
    EXPECT_EQ(Panel().CarrierServiceDropDown->Value(), 0);
    EXPECT_FALSE(Busy());
    const auto asked = Asked();
    ASSERT_FALSE(asked.empty());
    // The last request answered is the one for the costs. It names the subdistrict, and its weight
    // is the rounded 2 kg in grams, not the 1500 of three pieces.
    EXPECT_NE(asked.back().find("destination=1573&destinationType=subdistrict&weight=2000&courier=jne"), std::string::npos)
        << asked.back();

    // A service: its description, price, estimate and the total.
    Select(Panel().CarrierServiceDropDown, 2);
    EXPECT_EQ(Text(Panel().CarrierServiceDescriptionValueText), "Layanan Reguler");
    EXPECT_EQ(Text(Panel().CarrierCostValueText), Utility::ToCurrencyFormat(45000));
    // The reply says "2 HARI"; its own space stays in front of the added " hari", hence two
    // spaces. JNE's "3-4", which has no unit, becomes "3-4 hari".
    EXPECT_EQ(Text(Panel().CarrierETAValueText), "2  hari");
    EXPECT_EQ(Text(Panel().TotalPriceValueText), Utility::ToCurrencyFormat(360000 + 45000));
    EXPECT_EQ(Panel().CourierCost(), 45000);
    // Back to "-": no price, "0 hari", the item total alone.
    Select(Panel().CarrierServiceDropDown, 0);
    EXPECT_EQ(Text(Panel().CarrierETAValueText), "0 hari");
    EXPECT_EQ(Text(Panel().TotalPriceValueText), Utility::ToCurrencyFormat(360000));
    EXPECT_EQ(Panel().CourierCost(), 0);

    // J&T is asked as "jnt", whatever the reply calls it; its hours become days.
    Select(Panel().CarrierMethodDropdown, 3);
    // The log's last entry is the cost request of the courier just chosen.
    EXPECT_NE(Asked().back().find("courier=jnt"), std::string::npos) << Asked().back();
    Select(Panel().CarrierServiceDropDown, 1);
    // 48 hours divided by 24 are 2 days.
    EXPECT_EQ(Text(Panel().CarrierETAValueText), "2 hari");
    // Hours that are not a whole number stay hours.
    Select(Panel().CarrierMethodDropdown, 1);
    Select(Panel().CarrierServiceDropDown, 1);
    EXPECT_EQ(Text(Panel().CarrierETAValueText), "1-2 jam");
}

TEST_F(CheckoutPanelTest, AProfileWithoutARegionAsksForNothingBeyondTheProvinces) {
    // An id of 0 means that no region is set, which leaves the province dropdown at "-".
    profile->ProvinceId = 0;
    profile->CityId = 0;
    profile->SubdistrictId = 0;
    Show();
    EXPECT_EQ(Panel().ProvinceDropdown->Value(), 0);
    EXPECT_EQ(Options(Panel().ProvinceDropdown), (std::vector<std::string>{"-", "Bali", "DKI Jakarta"}));
    // rfind with position 0 tests for a prefix, so a request for cities, subdistricts or costs
    // would fail here.
    for (const auto& a : Asked()) EXPECT_EQ(a.rfind("/courier/province", 0), 0u) << "only the provinces: " << a;
    EXPECT_FALSE(OrderAllowed());
}

TEST_F(CheckoutPanelTest, AnOrderNeedsAnAddressAndAPricedDelivery) {
    // An order needs both a full address and a delivery that either has a price or is one of the
    // two without cost. PROMO costs 0 and is refused, while the no-cost courier is allowed; even
    // that one is refused for a typed address in Badung, where no subdistrict can be chosen. The
    // estimate "-" is the text before a service is chosen, and "- hari" comes from PROMO's empty
    // estimate.
    struct Case {
        const char* what;
        bool typedAddress; // the toggle off, Bali chosen
        int city;          // 1 Badung (no subdistricts), 2 Denpasar
        int subdistrict;
        int courier;
        int service;
        bool allowed;
        const char* estimate;
    } cases[] = {
        {"profile address, no service chosen", false, 0, 0, 0, 0, false, "-"},
        {"profile address, a service with a price", false, 0, 0, 0, 1, true, "3-4 hari"},
        {"profile address, a service without a price", false, 0, 0, 0, 3, false, "- hari"},
        {"the no-cost courier", false, 0, 0, 4, 0, true, "0 hari"},
        {"pick-up at the shop", false, 0, 0, 5, 0, true, "0 hari"},
        {"typed address without a subdistrict, no-cost courier", true, 1, 0, 4, 0, false, "0 hari"},
        {"typed address with a subdistrict, a priced service", true, 2, 2, 0, 2, true, "2  hari"},
        {"typed address with a subdistrict, no-cost courier", true, 2, 2, 4, 0, true, "0 hari"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Showing the screen again brings back the profile's address and JNE, so the cases do not
        // affect one another and a courier of 0 needs no choice below.
        Show();
        if (c.typedAddress) {
            // The profile has already put the dropdown on Bali. Going to position 2 and back makes
            // choosing Bali a real change, with its cities asked anew.
            Panel().UseProfileAddress->SetIsOn(false);
            Select(Panel().ProvinceDropdown, 2); // away from the profile's province
            Select(Panel().ProvinceDropdown, 1);
            Select(Panel().CityDropdown, c.city);
            // A subdistrict of 0 leaves the dropdown at "-", the only entry Badung's empty list
            // allows.
            if (c.subdistrict > 0) Select(Panel().SubdistrictDropdown, c.subdistrict);
        }
        if (c.courier != 0) Select(Panel().CarrierMethodDropdown, c.courier);
        if (c.service != 0) Select(Panel().CarrierServiceDropDown, c.service);
        EXPECT_EQ(OrderAllowed(), c.allowed);
        // Both buttons depend on the same conditions, so they must agree in each case.
        EXPECT_EQ(Panel().AddressStep->NextButton->Interactable(), c.allowed) << "the address step goes on with the same delivery";
        EXPECT_EQ(Text(Panel().CarrierETAValueText), c.estimate);
        // Positions 4 and 5 both lie in this range: no courier price, and no service to choose
        // besides "-".
        if (c.courier >= CartPanel::NoCostCourierPosition) {
            EXPECT_EQ(Panel().CourierCost(), 0);
            EXPECT_EQ(Options(Panel().CarrierServiceDropDown), std::vector<std::string>{"-"});
        }
        if (c.courier == CartPanel::PickUpPosition) {
            EXPECT_EQ(Text(Panel().CarrierServiceDescriptionValueText), "Melakukan penjemputan di toko kami");
        }
    }
    // Neither the no-cost courier nor the pick-up is asked of the courier-cost service.
    for (const auto& a : Asked()) EXPECT_EQ(a.find("courier=gratis"), std::string::npos) << a;
    for (const auto& a : Asked()) EXPECT_EQ(a.find("courier=ambil"), std::string::npos) << a;
}

TEST_F(CheckoutPanelTest, AnAnswerThatArrivesAfterTheChoiceChangedIsDropped) {
    Show();
    // With the profile's address switched off, the region comes from the dropdowns.
    Panel().UseProfileAddress->SetIsOn(false);
    const std::vector<std::string> jakarta{"-", "Kota Jakarta Pusat"};
    Select(Panel().ProvinceDropdown, 2);
    ASSERT_EQ(Options(Panel().CityDropdown), jakarta);
    // Bali's cities are still on their way when DKI Jakarta is chosen again.
    Hold("province=1");
    // SetValue and not Select, because Settle would wait for an overlay that stays up while the
    // answer is held.
    Panel().ProvinceDropdown->SetValue(1);
    auto countOf = [this](const std::string& word) {
        std::size_t n = 0;
        for (const auto& a : Asked()) n += a.find(word) != std::string::npos;
        return n;
    };
    // DKI Jakarta has been asked before in this test, so the wait below needs the earlier count to
    // recognise the new answer.
    const std::size_t jakartaAsked = countOf("province=6");
    Panel().ProvinceDropdown->SetValue(2);
    ASSERT_TRUE(PumpUntil([&] { return countOf("province=6") > jakartaAsked; }));
    // An answer in the log has only left the server; these frames give the app time to take it up.
    run.App().Frames(5);
    EXPECT_TRUE(Busy()) << "the overlay stays while Bali's cities are out";
    Release("province=1");
    ASSERT_TRUE(PumpUntil([this] { return !Busy(); }));
    run.App().Frames(5);
    EXPECT_EQ(Options(Panel().CityDropdown), jakarta) << "the late Bali cities are dropped";
    // DKI Jakarta has one city and Bali two, so a size of 1 shows that the late list did not
    // replace the stored one either.
    EXPECT_EQ(courier->City->rajaongkir.results.size(), 1u) << "the service keeps the list asked last";

    // JNE's offers are still on their way when POS is chosen again.
    Select(Panel().CityDropdown, 1);
    // The costs are asked for a subdistrict, so one must be chosen before the couriers can be
    // compared.
    Select(Panel().SubdistrictDropdown, 1);
    Select(Panel().CarrierMethodDropdown, 1);
    const std::vector<std::string> pos{"-", "Kilat"};
    ASSERT_EQ(Options(Panel().CarrierServiceDropDown), pos);
    // The same race as for the cities, now between couriers: JNE's answer is held, POS is chosen
    // and answered, and only then is JNE's let go.
    Hold("courier=jne");
    Panel().CarrierMethodDropdown->SetValue(0);
    const std::size_t posAsked = countOf("courier=pos");
    Panel().CarrierMethodDropdown->SetValue(1);
    ASSERT_TRUE(PumpUntil([&] { return countOf("courier=pos") > posAsked; }));
    run.App().Frames(5);
    Release("courier=jne");
    ASSERT_TRUE(PumpUntil([this] { return !Busy(); }));
    run.App().Frames(5);
    EXPECT_EQ(Options(Panel().CarrierServiceDropDown), pos) << "the late JNE offers are dropped";
}

TEST_F(CheckoutPanelTest, AnswersArrivingAfterTheCustomerLeftTheCartAskNothingMore) {
    Show();
    auto countOf = [this](const std::string& word) {
        std::size_t n = 0;
        for (const auto& a : Asked()) n += a.find(word) != std::string::npos;
        return n;
    };
    // Bali's cities are still on their way when the customer goes to the shop.
    Hold("province=1");
    const std::size_t costsBefore = CostsAsked();
    // The cart is shown without the Show helper, which would wait for the overlay to go while the
    // held cities keep it up.
    run.App().Gui().ShowPanelOnly("Cart Panel", true, nullptr);
    ASSERT_TRUE(Busy());
    // The offers for the profile's subdistrict are asked at once, beside the cities.
    ASSERT_TRUE(PumpUntil([&] { return CostsAsked() > costsBefore; }));
    run.App().Frames(2);
    // Both counts are taken after the cost answer is in and while the cities are still held.
    // Whatever is added later would come from the chain going on after the customer left.
    const std::size_t subdistrictsAsked = countOf("subdistrict?"), costsAsked = CostsAsked();
    run.App().Gui().ShowPanelOnly("Shop Panel", true, nullptr);
    EXPECT_TRUE(Busy()) << "the request out still holds the overlay";
    Release("province=1");
    ASSERT_TRUE(PumpUntil([this] { return !Busy(); }));
    // Enough frames for a further step of the chain to send its request or raise the overlay, if
    // there were one.
    run.App().Frames(10);
    EXPECT_FALSE(Busy()) << "no later step raises the overlay over the shop";
    EXPECT_EQ(countOf("subdistrict?"), subdistrictsAsked);
    EXPECT_EQ(CostsAsked(), costsAsked);

    // Back in the cart, everything is asked afresh.
    Show();
    // The profile's subdistrict is selected again, which takes the cities and subdistricts of a
    // new, complete chain.
    EXPECT_EQ(Panel().SubdistrictDropdown->Value(), 1);
    EXPECT_EQ(Options(Panel().CarrierServiceDropDown), (std::vector<std::string>{"-", "OKE", "REG", "PROMO"}));
}

TEST_F(CheckoutPanelTest, AFailedCostReplyLeavesTheDashAndAUsableScreen) {
    // Four ways to fail: an error from the service itself, a gateway page that is not JSON, an
    // empty body with status 200, and valid JSON in which the costs are a text instead of a list.
    const std::string replies[] = {
        loopback::Reply(400, R"({"rajaongkir":{"status":{"code":400,"description":"Invalid key"}}})", "application/json"),
        loopback::Reply(502, "<html><body>Bad Gateway</body></html>", "text/html"),
        loopback::Reply(200, "", "application/json"),
        loopback::Reply(200, R"({"rajaongkir":{"results":[{"code":"jne","costs":"soon"}]}})", "application/json"),
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply);
        {
            // The server's handler reads this string, so it is replaced under the lock. It stays
            // set until the next round, and the province, city and subdistrict lists are still
            // answered as scripted.
            std::lock_guard lock(mutex);
            costReply = reply;
        }
        // Counted before showing, so the check below proves that the failing reply was really
        // fetched and the dash is not just an unasked list.
        const std::size_t before = CostsAsked();
        Show();
        EXPECT_GT(CostsAsked(), before);
        EXPECT_FALSE(Busy());
        EXPECT_EQ(Options(Panel().CarrierServiceDropDown), std::vector<std::string>{"-"});
        EXPECT_FALSE(OrderAllowed());
        // The screen still works: the no-cost courier can be chosen.
        Select(Panel().CarrierMethodDropdown, CartPanel::NoCostCourierPosition);
        // This courier needs no answer from the cost service, and the profile supplies the
        // address.
        EXPECT_TRUE(OrderAllowed());
    }
}

TEST_F(CheckoutPanelTest, TheBankAccountFollowsThePaymentMethod) {
    Show();
    struct Case {
        int position;
        const char* text;
    } cases[] = {{1, "No rek: 222\nA / N Toko Dua"}, {2, "No rek: 222\nA / N Toko Dua"}, {0, "No rek: 111\nA / N Toko Satu"}};
    // Position 0 comes last, so the text has to change back to the first account instead of merely
    // still being there from the start.
    for (const auto& c : cases) {
        Panel().PaymentMethodDropdown->SetValue(c.position);
        EXPECT_EQ(Text(Panel().PaymentMethodInfoText), c.text) << c.position;
    }
}

TEST_F(CheckoutPanelTest, TheTypedAddressInputsShowOnlyWhileTheProfilesAddressIsNotUsed) {
    Show();
    // Goes from the cart step to the address step. Widgets of a hidden step are inactive in the
    // hierarchy anyway, so the toggle is checked first to show that the inputs below are hidden
    // for their own reason.
    Panel().NextTab();
    ASSERT_TRUE(Panel().UseProfileAddress->GetObject()->ActiveInHierarchy());
    EXPECT_FALSE(Panel().ProvinceDropdown->GetObject()->ActiveInHierarchy());
    EXPECT_FALSE(Panel().AddressInputField->GetObject()->ActiveInHierarchy());
    // Switching the toggle off shows the inputs at once; no frame is run before the checks.
    Panel().UseProfileAddress->SetIsOn(false);
    EXPECT_TRUE(Panel().ProvinceDropdown->GetObject()->ActiveInHierarchy());
    EXPECT_TRUE(Panel().AddressInputField->GetObject()->ActiveInHierarchy());
    // Shown again, the screen starts with the profile's address.
    run.App().Gui().ShowPanelOnly("Home Panel", true, nullptr);
    Show();
    EXPECT_TRUE(Panel().UseProfileAddress->IsOn());
    EXPECT_FALSE(Panel().ProvinceDropdown->GetObject()->ActiveInHierarchy());
}

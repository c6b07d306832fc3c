// The order list and the order detail with the real templates against the
// local backend: rows per state, rows following the shop's changes, deleting
// only while waiting (and a refused deletion that keeps its row), and the
// detail of an order whose item left the catalogue. The date is shown in the
// shop's zone whatever the device's zone.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <set>

#include "app/Bases/NativeMessage.h"
#include "app/Items/OrderDetailItem.h"
#include "app/Items/OrderItem.h"
#include "app/Layout/CatalogueIcons.h"
#include "app/Layout/LayoutRegistry.h"
#include "app/Layout/PanelSettings.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Panels/OrderDetailPanel.h"
#include "app/Panels/OrderPanel.h"
#include "backend/Backend.h"
#include "backend_fixture.h"
#include "engine/input/EventSystem.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "platform/host/Browser.h"
#include "platform/host/Clipboard.h"
#include "tests/support/TimeZone.h"

using testing_app::BackendRunOptions;
using testing_app::BackendTestRun;
using testing_app::RefusingOrderWrites;

namespace {

// Only JNE has a picture in CarrierIconList; the other three couriers appear just as cart options
// with a badge colour, so both ways of finding a courier's picture are covered. BCA is the only
// payment method with an icon and an info text.
nlohmann::ordered_json Settings() {
    return nlohmann::ordered_json::parse(R"({
      "OrderItem": {"TrackingPageUrl": "https://track.example.com/"},
      "OrderDetailPanel": {
        "PaymentIconList": [{"Name": "BCA", "Sprite": "bank", "Info": "No rek: 111\nA / N Toko"}],
        "CarrierIconList": [{"Name": "JNE", "Sprite": "truck"}]
      },
      "CartPanel": {
        "CarrierOptions": [{"Text": "JNE", "Badge": "#1F4E9C"}, {"Text": "J&T", "Badge": "#D32F2F"},
                           {"Text": "SiCepat", "Badge": "#C2185B"}, {"Text": "Ambil di Toko", "Badge": "#8C817A", "Icon": "bank"}]
      }
    })");
}

// An order in the shape the database stores. Item001 has two of size S and zero of M, and "Gone"
// is never put in the catalogue. With a price of 100 and a courier cost of 18 the total is 2 x 100
// + 0 + 18 = 218. UserId decides in whose list it appears.
nlohmann::json Order(const std::string& id, const std::string& userId, int status, const std::string& resi = "") {
    return {{"OrderStatus", status}, {"OrderId", id}, {"UserId", userId}, {"Resi", resi}, {"PaymentMethod", "BCA"},
            {"CarrierMethod", "JNE"}, {"CreatedOn", 0}, {"Province", "Jawa Barat"}, {"Address", "Jl. Melati 7"},
            {"City", "Kota Bandung"}, {"Subdistrict", "Coblong"}, {"CourierCost", 18},
            {"CartItemList", {{{"ShopItemId", "Item001"}, {"CartItemSizeList", {{{"Size", "S"}, {"Total", 2}}, {{"Size", "M"}, {"Total", 0}}}}},
                              {{"ShopItemId", "Gone"}, {"CartItemSizeList", {{{"Size", "L"}, {"Total", 1}}}}}}},
            {"indexOn", "UserId"}};
}

// Starts the app with the order panels and signs in one customer. A test then stores its orders,
// calls LoadStores and activates the list or opens the detail, in that order, so that the rows
// find loaded data.
class OrderScreens {
public:
    explicit OrderScreens(BackendRunOptions options = {}) : run(std::move(options)) {
        // Dialogs are recorded as "title: text" instead of being shown; the third argument is
        // ignored.
        SetNativeMessagePresenter([this](const std::string& t, const std::string& x, const std::string&) { dialogs.push_back(t + ": " + x); });
        RegisterAllLayouts();
        PanelSettings::SetForRun(Settings());
        auto& registry = engine::TemplateRegistry::Global();
        auto& gui = run.App().Gui();
        // Find's result is dereferenced without a check, so RegisterAllLayouts has to run first
        // and each name listed here has to be a registered template.
        for (const char* name : {"OrderItem", "OrderDetailItem", "OrderSizeQuantity"}) gui.TemplateList.push_back(*registry.Find(name));
        for (const char* name : {"OrderPanel", "OrderDetailPanel", "BusyPanel"}) gui.PanelTemplates.push_back(*registry.Find(name));
        run.App().InitializeGui();
        run.InitializeDatabaseManager();
        me = run.SignUp("screens@example.com");
        // The one item in the catalogue, which makes the order's second item a missing one.
        run.AdminPut("ShopItemData/Item001", {{"ItemId", "Item001"}, {"ItemName", "Kaos Hitam"}, {"ItemPrice", 100},
                                              {"SizeQuantity", {{{"Size", "S"}, {"Quantity", 5}}, {{"Size", "M"}, {"Quantity", 5}}}}});
    }
    // The presenter captured this object, so it is taken away before the members it writes to are
    // destroyed.
    ~OrderScreens() { SetNativeMessagePresenter(nullptr); }

    // Loads the items first and the orders after them, waiting for each. A failed ASSERT in here
    // returns from this helper only; the calling test goes on.
    void LoadStores() {
        for (auto* loadable : std::initializer_list<ILoadable*>{&FirebaseDatabaseManager::ShopItemDatabase(), &FirebaseDatabaseManager::OrderDatabase()}) {
            bool ready = false;
            // Added before Initialize, so that a store reporting ready at once is heard too.
            loadable->OnInitialized().AddListener([&] { ready = true; });
            loadable->Initialize();
            ASSERT_TRUE(run.PumpUntil([&] { return ready; }));
        }
    }
    OrderPanel& List() { return *run.App().Gui().GetPanel<OrderPanel>(); }
    OrderDetailPanel& Detail() { return *run.App().Gui().GetPanel<OrderDetailPanel>(); }
    // Finds a row by the order's id. Null means that no row shows the order, which the tests use
    // to see that a row has gone.
    OrderItem* Row(const std::string& id) {
        for (auto& ref : List().OrderItemList)
            if (auto* row = ref.Get(); row && row->OrderDataId == id) return row;
        return nullptr;
    }
    bool BusyShown() { return run.App().Scene().Find("Panel Parent/BusyPanel")->ActiveSelf(); }
    static std::string TextOf(const engine::Ref<engine::Text>& text) { return text.Get()->GetText(); }

    // Declared first, so it is built before the other members and destroyed after them.
    BackendTestRun run;
    std::vector<std::string> dialogs;
    std::string me;
};

using testing_support::TimeZone;

} // namespace

// A state's title is its enum name with a space between the words, as in OnProcess to "On
// Process". The value 7 has no name and falls back to its number.
TEST(OrderRows, StateTitlesSplitTheNamesIntoWords) {
    struct Case {
        int status;
        const char* title;
    } cases[] = {{0, "Waiting"}, {1, "On Process"}, {2, "On Delivery"}, {3, "Completed"}, {7, "7"}};
    for (const auto& c : cases) EXPECT_EQ(OrderItem::StatusTitle(static_cast<OrderStatusEnum>(c.status)), c.title) << c.status;
}

// Deleting is possible in state 0 only, and copying only where there is a waybill. An empty
// waybill is shown as "-".
TEST(OrderRows, EachStateShowsItsTitleWaybillAndWhichButtonsWork) {
    OrderScreens screens;
    struct Case {
        const char* id;
        int status;
        const char* resi;
        const char* title;
        const char* resiText;
        bool deletable, copyable;
    } cases[] = {
        {"OrderData1", 0, "", "Waiting", "-", true, false},
        {"OrderData2", 1, "", "On Process", "-", false, false},
        {"OrderData3", 2, "JNE0042", "On Delivery", "JNE0042", false, true},
        {"OrderData4", 3, "JNE0043", "Completed", "JNE0043", false, true},
    };
    // Stored before LoadStores, so the orders are there when the list draws its rows.
    for (const auto& c : cases) screens.run.AdminPut(std::string("OrderData/") + c.id, Order(c.id, screens.me, c.status, c.resi));
    screens.LoadStores();
    screens.List().SetActive(true);
    ASSERT_EQ(screens.List().OrderItemList.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto* row = screens.Row(c.id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->GetObject()->Name(), c.id);
        EXPECT_EQ(OrderScreens::TextOf(row->OrderIdText), c.id);
        EXPECT_EQ(OrderScreens::TextOf(row->OrderTotalText), "Rp218"); // 2 x 100 + 18; the missing item counts 0
        EXPECT_EQ(OrderScreens::TextOf(row->OrderStatusText), c.title);
        EXPECT_EQ(OrderScreens::TextOf(row->OrderResiText), c.resiText);
        EXPECT_EQ(row->DeleteOrderButton.Get()->Interactable(), c.deletable);
        EXPECT_EQ(row->CopyResiButton.Get()->Interactable(), c.copyable);
    }
}

TEST(OrderRows, RowsFollowTheShopsChangesAndIgnoreOrdersTheyDoNotShow) {
    OrderScreens screens;
    screens.run.AdminPut("OrderData/OrderData1", Order("OrderData1", screens.me, 0));
    screens.run.AdminPut("OrderData/OrderData2", Order("OrderData2", screens.me, 0));
    screens.LoadStores();
    screens.List().SetActive(true);
    // Kept to compare later: the same pointer after a change means the row was updated and not
    // replaced.
    auto* first = screens.Row("OrderData1");

    // A notification for an order without a row (another customer's, or one not listed yet) changes nothing.
    auto stranger = std::make_shared<OrderData>();
    stranger->OrderId = "OrderData9";
    stranger->OrderStatus = OrderStatusEnum::Completed;
    // Calls the panel's handler directly, so no database event has to be waited for. Neither kind
    // of change may add a row, remove one or touch the first row's text.
    for (auto status : {ChangeStatusEnum::Changed, ChangeStatusEnum::Removed}) screens.List().OnDatabaseChanged(stranger, status);
    EXPECT_EQ(screens.List().OrderItemList.size(), 2u);
    EXPECT_EQ(OrderScreens::TextOf(first->OrderStatusText), "Waiting");

    screens.run.AdminPut("OrderData/OrderData1", Order("OrderData1", screens.me, 2, "JNE7"));
    // Waits for the waybill; the title and the button checked below have to follow from the same
    // change.
    ASSERT_TRUE(screens.run.PumpUntil([&] { return OrderScreens::TextOf(first->OrderResiText) == "JNE7"; }));
    EXPECT_EQ(screens.Row("OrderData1"), first) << "the row is updated in place";
    EXPECT_EQ(OrderScreens::TextOf(first->OrderStatusText), "On Delivery");
    EXPECT_FALSE(first->DeleteOrderButton.Get()->Interactable());

    screens.run.AdminDelete("OrderData/OrderData2");
    ASSERT_TRUE(screens.run.PumpUntil([&] { return screens.Row("OrderData2") == nullptr; }));
    // One row is left, so the note for an empty list must stay hidden.
    EXPECT_EQ(screens.List().OrderItemList.size(), 1u);
    EXPECT_FALSE(screens.List().EmptyListNote.Get()->ActiveSelf());

    // The last order deleted elsewhere: the note takes the rows' place.
    screens.run.AdminDelete("OrderData/OrderData1");
    ASSERT_TRUE(screens.run.PumpUntil([&] { return screens.List().OrderItemList.empty(); }));
    EXPECT_TRUE(screens.List().EmptyListNote.Get()->ActiveSelf());
}

// There is an order in the database, but its UserId is another customer's, so the list is empty
// because of the owner and not for lack of data.
TEST(OrderRows, ACustomerWithoutOrdersSeesANoteInsteadOfRows) {
    OrderScreens screens;
    screens.run.AdminPut("OrderData/OrderData1", Order("OrderData1", "someone-else", 0));
    screens.LoadStores();
    screens.List().SetActive(true);
    EXPECT_TRUE(screens.List().OrderItemList.empty());
    EXPECT_TRUE(screens.List().EmptyListNote.Get()->ActiveSelf());
}

TEST(OrderRows, DeletingRemovesOnlyAWaitingOrder) {
    OrderScreens screens;
    screens.run.AdminPut("OrderData/OrderData1", Order("OrderData1", screens.me, 0));
    screens.run.AdminPut("OrderData/OrderData2", Order("OrderData2", screens.me, 0));
    screens.LoadStores();
    screens.List().SetActive(true);

    // Moved on by the shop after the row was drawn: the row's delete does nothing.
    auto* moved = screens.Row("OrderData2");
    // Changes the record held by the local store only. The row was drawn as waiting, so this shows
    // that DeleteOrder looks at the order's present state when it is called.
    FirebaseDatabaseManager::OrderDatabase().GetItemById("OrderData2")->OrderStatus = OrderStatusEnum::OnProcess;
    moved->DeleteOrder();
    // The busy panel would be up at once if a deletion had begun, as it is for OrderData1 below.
    EXPECT_FALSE(screens.BusyShown());
    // Gives a deletion that should not exist time to reach the database before it is looked for.
    screens.run.Seconds(0.5);
    EXPECT_FALSE(screens.run.AdminGet("OrderData/OrderData2").is_null());
    EXPECT_NE(screens.Row("OrderData2"), nullptr);

    screens.Row("OrderData1")->DeleteOrder();
    // Shown before DeleteOrder returns and hidden once the deletion has ended, which makes it the
    // signal to wait for.
    EXPECT_TRUE(screens.BusyShown());
    ASSERT_TRUE(screens.run.PumpUntil([&] { return !screens.BusyShown(); }));
    EXPECT_TRUE(screens.run.AdminGet("OrderData/OrderData1").is_null());
    EXPECT_EQ(screens.Row("OrderData1"), nullptr);
    EXPECT_EQ(FirebaseDatabaseManager::OrderDatabase().GetItemById("OrderData1"), nullptr);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(screens.dialogs.empty()) << screens.dialogs.front();
}

// The row, the local record and the stored order must all survive, and the customer gets one
// dialog.
TEST(OrderRows, ARefusedDeletionKeepsTheRowAndSaysSo) {
    // Declared before the screens so that it is destroyed after them; the rules directory must
    // outlast the backend that was given its path.
    testsupport::TempDir rules{"dunmarel-order-rules"};
    OrderScreens screens(RefusingOrderWrites(rules.Path()));
    screens.run.AdminPut("OrderData/OrderData1", Order("OrderData1", screens.me, 0));
    screens.LoadStores();
    screens.List().SetActive(true);

    screens.Row("OrderData1")->DeleteOrder();
    ASSERT_TRUE(screens.run.PumpUntil([&] { return !screens.BusyShown(); }));
    ASSERT_EQ(screens.dialogs.size(), 1u);
    // rfind with position 0 can match only at the start, so this compares the beginning of the
    // dialog and leaves the rest of its text open.
    EXPECT_EQ(screens.dialogs[0].rfind("Hapus Order Gagal: Order OrderData1 tidak dapat dihapus", 0), 0u) << screens.dialogs[0];
    EXPECT_NE(screens.Row("OrderData1"), nullptr);
    EXPECT_NE(FirebaseDatabaseManager::OrderDatabase().GetItemById("OrderData1"), nullptr);
    EXPECT_FALSE(screens.run.AdminGet("OrderData/OrderData1").is_null());
}

TEST(OrderRows, CopyingTheWaybillPutsItOnTheClipboardSaysSoAndOpensTheTrackingPage) {
    OrderScreens screens;
    screens.run.AdminPut("OrderData/OrderData1", Order("OrderData1", screens.me, 0));
    screens.run.AdminPut("OrderData/OrderData2", Order("OrderData2", screens.me, 2, "JNE0042"));
    screens.LoadStores();
    screens.List().SetActive(true);
    // The clipboard is shared by the whole process. A known text here keeps a leftover of another
    // test from passing for a result.
    platform::Clipboard::SetText("before");

    screens.Row("OrderData1")->CopyResi(); // no waybill yet: nothing happens
    EXPECT_EQ(platform::Clipboard::GetText(), "before");
    EXPECT_TRUE(screens.dialogs.empty());

    screens.Row("OrderData2")->CopyResi();
    EXPECT_EQ(platform::Clipboard::GetText(), "JNE0042");
    EXPECT_EQ(screens.dialogs, std::vector<std::string>{"Nomor Resi: Resi number copied to the clipboard"});
    // The configured page is opened as it is, without the waybill in the address; the customer
    // pastes it from the clipboard.
    EXPECT_EQ(platform::Browser::LastOpened(), "https://track.example.com/");
}

// Item001 is in the catalogue and "Gone" is not. The missing one still gets a row, with a
// substitute name, the placeholder picture and a price of 0, so it adds nothing to the sums.
TEST(OrderDetail, ShowsItemsSizesAmountsAddressAndAMissingItemAsNotThere) {
    OrderScreens screens;
    screens.run.AdminPut("OrderData/OrderData1", Order("OrderData1", screens.me, 0));
    screens.LoadStores();
    auto& detail = screens.Detail();
    ASSERT_FALSE(detail.IsVisible());
    detail.ShowOrderDetail(FirebaseDatabaseManager::OrderDatabase().GetItemById("OrderData1"));
    ASSERT_TRUE(detail.IsVisible());

    auto* items = detail.OrderDetailItemParent.Get();
    ASSERT_EQ(items->ChildCount(), 2u);
    // The rows follow the order of CartItemList, so the first child is Item001 and the second the
    // missing item.
    auto* kept = items->Child(0)->GetComponent<OrderDetailItem>();
    auto* gone = items->Child(1)->GetComponent<OrderDetailItem>();
    EXPECT_EQ(OrderScreens::TextOf(kept->ItemNameText), "Kaos Hitam");
    EXPECT_EQ(OrderScreens::TextOf(kept->ItemPriceText), "Rp100");
    EXPECT_EQ(kept->Total(), 200);
    ASSERT_EQ(kept->OrderSizeQuantityParent.Get()->ChildCount(), 2u); // zeros included
    EXPECT_EQ(screens.run.App().Scene().Find("Panel Parent/OrderDetailPanel")->ChildCount() > 0, true);
    EXPECT_EQ(OrderScreens::TextOf(gone->ItemNameText), "Barang tidak ada");
    EXPECT_EQ(OrderScreens::TextOf(gone->ItemPriceText), "Rp0");
    EXPECT_EQ(gone->ItemIconImage.Get()->GetSprite(), CatalogueIcons::Placeholder());
    EXPECT_EQ(gone->Total(), 0);

    // 2 x 100 for the shirts and 0 for the missing item give 200; the courier's 18 makes 218.
    EXPECT_EQ(OrderScreens::TextOf(detail.ItemTotalPriceText), "Rp200");
    EXPECT_EQ(OrderScreens::TextOf(detail.CourierCostText), "Rp18");
    EXPECT_EQ(OrderScreens::TextOf(detail.TotalItemDetailText), "Rp218");
    // Found by matching PaymentMethod with a Name in PaymentIconList; the line break in the
    // settings is kept.
    EXPECT_EQ(OrderScreens::TextOf(detail.OrderDetailInfoText), "No rek: 111\nA / N Toko");
    EXPECT_EQ(detail.PaymentIconImage.Get()->GetSprite(), CatalogueIcons::Get("bank"));
    EXPECT_EQ(detail.CarrierIconImage.Get()->GetSprite(), CatalogueIcons::Get("truck"));
    EXPECT_EQ(OrderScreens::TextOf(detail.AddressText), "Jl. Melati 7");
    EXPECT_EQ(OrderScreens::TextOf(detail.CityText), "Kota Bandung");
    EXPECT_EQ(OrderScreens::TextOf(detail.SubdistrictText), "Coblong");
    EXPECT_EQ(OrderScreens::TextOf(detail.ProvinceText), "Jawa Barat");
    EXPECT_EQ(OrderScreens::TextOf(detail.CreatedOnText), "Thursday, 01 January 1970");

    // Opened again for an order with an unknown payment method: rows rebuilt, the payment text kept.
    auto other = engine::json::CloneRecord(*FirebaseDatabaseManager::OrderDatabase().GetItemById("OrderData1"));
    // Only the clone is changed, so the store's record stays as it was. "Cash" matches no
    // configured payment method, which leaves the earlier text standing.
    other->PaymentMethod = "Cash";
    // Takes the missing item off, so one row has to remain after the rebuild.
    other->CartItemList.pop_back();
    detail.ShowOrderDetail(other);
    screens.run.App().Frames(1); // destroyed rows go at the end of the frame
    EXPECT_EQ(items->ChildCount(), 1u);
    EXPECT_EQ(OrderScreens::TextOf(detail.OrderDetailInfoText), "No rek: 111\nA / N Toko");

    engine::Input::PressBackKey();
    screens.run.App().Frames(2);
    EXPECT_FALSE(detail.IsVisible());
}

// A picture configured for the courier wins. Without one, the badge colour from the cart's options
// is used, so a courier offered in the cart has a picture in the detail as well.
TEST(OrderDetail, EveryCourierTheCartOffersShowsItsNameAndPicture) {
    OrderScreens screens;
    screens.run.AdminPut("OrderData/OrderData1", Order("OrderData1", screens.me, 0));
    screens.LoadStores();
    auto& detail = screens.Detail();
    const auto shown = FirebaseDatabaseManager::OrderDatabase().GetItemById("OrderData1");
    // The badge's colour, read off its left edge (the icon sits in the middle).
    auto edgeColour = [](const engine::Sprite& sprite) {
        // Byte offset of the pixel in the middle row, fourth column, at four bytes a pixel. In a
        // 64 x 64 picture that is (32 x 64 + 3) x 4 = 8204.
        const std::size_t at = (static_cast<std::size_t>(sprite->Height / 2) * sprite->Width + 3) * 4;
        // The bytes go back through Color::Parse, so the colour seen and the one expected are
        // produced in the same way and can be compared.
        return *engine::Color::Parse(std::string("#") + [&] {
            // Six hex digits and the terminating zero.
            char hex[7];
            std::snprintf(hex, sizeof hex, "%02X%02X%02X", sprite->Rgba[at], sprite->Rgba[at + 1], sprite->Rgba[at + 2]);
            return std::string(hex);
        }());
    };
    const struct {
        const char* carrier;
        const char* badge; // nullptr: the configured picture
    } couriers[] = {{"JNE", nullptr}, {"J&T", "#D32F2F"}, {"SiCepat", "#C2185B"}, {"Ambil di Toko", "#8C817A"}};
    std::set<const engine::Texture*> pictures;
    for (const auto& courier : couriers) {
        SCOPED_TRACE(courier.carrier);
        auto order = engine::json::CloneRecord(*shown);
        order->CarrierMethod = courier.carrier;
        detail.ShowOrderDetail(order);
        screens.run.App().Frames(1);
        EXPECT_EQ(OrderScreens::TextOf(detail.CarrierNameText), courier.carrier);
        const auto& sprite = detail.CarrierIconImage.Get()->GetSprite();
        // Ends the test on a missing picture, because edgeColour reads through the sprite.
        ASSERT_NE(sprite, nullptr);
        pictures.insert(sprite.get());
        if (!courier.badge) {
            EXPECT_EQ(sprite, CatalogueIcons::Get("truck")) << "a configured picture comes first";
            continue;
        }
        const engine::Color expected = *engine::Color::Parse(courier.badge), seen = edgeColour(sprite);
        EXPECT_NEAR(seen.r, expected.r, 0.02f);
        EXPECT_NEAR(seen.g, expected.g, 0.02f);
        EXPECT_NEAR(seen.b, expected.b, 0.02f);
    }
    // Four different textures for four couriers: a picture shared by two of them would leave the
    // set smaller.
    EXPECT_EQ(pictures.size(), 4u) << "each courier its own picture";
}

// CreatedOn counts milliseconds from the start of 1970 in UTC, and the shop is seven hours ahead.
// 17 hours are 61,200,000 ms; seven more make 86,400,000, exactly one day, so the date changes
// there and not one millisecond earlier. A value that is not a number is shown as "-".
TEST(OrderDetail, TheDateIsTheShopsWhateverTheDevicesZone) {
    // Los Angeles is behind UTC while the shop is ahead of it, so a date taken from the device's
    // zone would come out a day early in several of these cases.
    TimeZone zone("America/Los_Angeles");
    struct Case {
        double createdOn;
        const char* shown;
    } cases[] = {
        {0, "Thursday, 01 January 1970"},
        {17 * 3600000.0 - 1, "Thursday, 01 January 1970"}, // 23:59:59.999 in the shop
        {17 * 3600000.0, "Friday, 02 January 1970"},       // midnight in the shop; still the 1st in UTC and on the device
        {1703955600000.0, "Sunday, 31 December 2023"},     // 2023-12-30 17:00 UTC
        {1703955599999.0, "Saturday, 30 December 2023"},
        {std::numeric_limits<double>::quiet_NaN(), "-"},
    };
    // CreatedOnTitle is static, so the dates are checked without starting the app.
    for (const auto& c : cases) EXPECT_EQ(OrderDetailPanel::CreatedOnTitle(c.createdOn), c.shown) << c.createdOn;
}

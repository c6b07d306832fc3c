// The item detail screen with its real templates: the size rows with what
// is still to be had, the checks of the entries, the running total, adding
// and editing a cart line, the picture before and after it arrives, the
// wishlist look and the back key. The carts are put into the cart store by
// hand; saves go to a record store of the test.

#include <gtest/gtest.h>

#include "catalogue_fixture.h"

#include "app/Bases/IRecordStore.h"
#include "app/Items/SizeQuantityItem.h"
#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Panels/BottomPanel.h"
#include "app/Panels/ShopItemDetailPanel.h"
#include "app/Records/ProfileData.h"
#include "app/Records/ShopItemData.h"
#include "app/Utilities/Utility.h"
#include "engine/assets/Texture.h"
#include "engine/input/EventSystem.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Templates.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;
using testing_app::CatalogueRun;

namespace {

// Saves that succeed in the next frame, or fail when told to.
class RecordingStore : public IRecordStore {
public:
    std::vector<std::string> saved;
    bool refuse = false;
    void SaveRecord(const std::string& className, const std::string& id, std::string json, OnWriteCompleted onSaveCompleted) override {
        engine::TaskCompletionSource<> write;
        if (refuse) write.SetFailure(engine::Failure::Plain("refused"));
        else {
            saved.push_back(className + "/" + id + " " + json);
            write.SetResult();
        }
        write.GetTask().ContinueWith([onSaveCompleted](engine::Task<> task) { onSaveCompleted(task); });
    }
    void LoadRecord(const std::string&, const std::string&, OnReadCompleted, OnDataChanged) override {}
};

std::shared_ptr<ShopItemData> Shirt() {
    auto item = testing_app::Item("Shirt", "Male", false, 150);
    item->ItemDescription = "Kemeja katun";
    item->SizeQuantity = {{"S", 4}, {"M", 5}, {"L", 0}};
    return item;
}

std::shared_ptr<Cart> CartOf(const std::string& id, const std::string& userId, std::vector<std::shared_ptr<CartItemData>> lines) {
    auto cart = std::make_shared<Cart>();
    cart->CartId = id;
    cart->UserId = userId;
    cart->ItemDataList = std::move(lines);
    return cart;
}

std::shared_ptr<CartItemData> Line(std::vector<int> pieces) { return std::make_shared<CartItemData>("Shirt", pieces); }

struct ItemDetailTest : ::testing::Test {
    CatalogueRun run{testing_app::CatalogueSettings(), [](testing_app::AppTestRun& app) {
                         auto& registry = engine::TemplateRegistry::Global();
                         app.Gui().TemplateList.push_back(*registry.Find("SizeQuantityItem"));
                         app.Gui().PanelTemplates.push_back(*registry.Find("ShopItemDetailPanel"));
                     }};
    RecordingStore store;
    std::shared_ptr<ShopItemData> shirt = Shirt();

    void SetUp() override {
        RunService<IRecordStore>::Install(&store);
        run.LoadCatalogue({shirt, testing_app::Item("Hat", "Male", false)});
        // Another customer holds 2 and 1 pieces of M; the customer's own cart holds a hat.
        auto& carts = FirebaseDatabaseManager::CartItemDatabase();
        carts.List = {CartOf("Cart1", "other", {Line({0, 2, 0})}), CartOf("Cart3", "third", {Line({0, 1, 0})})};
        carts.UserCart = CartOf("Cart2", "me", {std::make_shared<CartItemData>("Hat", std::vector<int>{})});
    }
    void TearDown() override { RunService<IRecordStore>::Install(nullptr); }

    ShopItemDetailPanel& Panel() { return *run.App().Gui().GetPanel<ShopItemDetailPanel>(); }
    SizeQuantityItem& Row(std::size_t i) { return *Panel().Rows().at(i).Get(); }
    engine::InputField& Entry(std::size_t i) { return *Row(i).TotalOrderInputField; }
    std::string Available(std::size_t i) { return Row(i).QuantityValueText->GetText(); }
    std::string Total() { return Panel().TotalValueText->GetText(); }
    std::string ButtonLabel() { return Panel().AddToCartButton->GetObject()->Find("Text")->GetComponent<engine::Text>()->GetText(); }
    Cart& UserCart() { return *FirebaseDatabaseManager::CartItemDatabase().UserCart; }
};

} // namespace

TEST_F(ItemDetailTest, ShowingAnItemFillsTheTextsAndOneRowPerSizeWithWhatIsLeft) {
    ASSERT_TRUE(ShopItemDetailPanel::Open(shirt));
    EXPECT_TRUE(Panel().IsVisible());
    EXPECT_EQ(Panel().ItemNameText->GetText(), "Item Shirt");
    EXPECT_EQ(Panel().ItemDescriptionText->GetText(), "Kemeja katun");
    EXPECT_EQ(Panel().ItemPriceText->GetText(), Utility::ToCurrencyFormat(150));
    EXPECT_EQ(ButtonLabel(), "Add to Cart");
    EXPECT_EQ(Total(), Utility::ToCurrencyFormat(0));
    ASSERT_EQ(Panel().Rows().size(), 3u);
    EXPECT_EQ(Row(0).GetObject()->Name(), "S");
    EXPECT_EQ(Row(1).SizeValueText->GetText(), "M");
    EXPECT_EQ(Available(0), "4");
    EXPECT_EQ(Available(1), "2");
    // Sold out: "Kosong", locked, at 0.
    EXPECT_EQ(Available(2), "Kosong");
    EXPECT_FALSE(Entry(2).Interactable());
    EXPECT_EQ(Entry(2).GetText(), "0");
    EXPECT_TRUE(Entry(1).Interactable());
    EXPECT_EQ(shirt->SizeQuantity[1].Quantity, 5) << "the catalogue's stock is untouched";

    // Shown again: the rows are made anew, not added to.
    ShopItemDetailPanel::Open(shirt);
    EXPECT_EQ(Panel().Rows().size(), 3u);
    run.App().Frames(1);
    EXPECT_EQ(Panel().SizeQuantityContentParent->ChildCount(), 3u);
}

TEST_F(ItemDetailTest, EntriesAreKeptWithinWhatIsLeftAndTheTotalFollows) {
    ShopItemDetailPanel::Open(shirt);
    struct Case {
        std::size_t row;
        std::string typed;
        std::string kept;
    } cases[] = {
        {1, "3", "2"},    // more than is left becomes what is left
        {1, "2", "2"},
        {0, "-1", "0"},   // below 0 becomes 0
        {0, "-", "-"},    // half a number waits for its digits
        {0, "", ""},      // an empty entry counts 0 and stays empty
        {0, "99999999999", "4"}, // beyond the range of a number: more than is left
        {0, "2", "2"},
    };
    for (const auto& c : cases) {
        Entry(c.row).TypeText(c.typed);
        EXPECT_EQ(Entry(c.row).GetText(), c.kept) << "typed " << c.typed;
    }
    // 2 S and 2 M at 150.
    EXPECT_EQ(Total(), Utility::ToCurrencyFormat(600));
    EXPECT_EQ(Panel().TotalPrice(), 600);
    Entry(1).SetText("1"); // set by code: checked the same way
    EXPECT_EQ(Total(), Utility::ToCurrencyFormat(450));
}

TEST_F(ItemDetailTest, ReadingAnEntry) {
    struct Case {
        std::string text;
        int value;
        bool isNumber;
    } cases[] = {{"12", 12, true}, {" 7 ", 7, true}, {"", 0, true}, {"-", 0, true}, {"-3", -3, true},
                 {"1.5", 0, false}, {"abc", 0, false}, {"--2", 0, false}, {"99999999999", 2147483647, true}};
    for (const auto& c : cases) {
        auto reading = SizeQuantityItem::Read(c.text);
        EXPECT_EQ(reading.Value, c.value) << c.text;
        EXPECT_EQ(reading.IsNumber, c.isNumber) << c.text;
    }
}

TEST_F(ItemDetailTest, AddingPutsANewLineIntoTheCartAndClosesOnceSaved) {
    ShopItemDetailPanel::Open(shirt);
    Panel().AddToCart(); // every entry at 0
    run.App().Frames(2);
    EXPECT_TRUE(Panel().IsVisible());
    EXPECT_TRUE(store.saved.empty());
    EXPECT_EQ(UserCart().Count(), 1u);

    Entry(0).TypeText("2");
    Entry(1).TypeText("1");
    run.Click("ShopItemDetailPanel/Content/AddToCartButton");
    ASSERT_EQ(UserCart().Count(), 2u);
    EXPECT_EQ(engine::json::ToJsonText(UserCart()[1]->CartItemSizeList),
              R"([{"Size":"S","Total":2},{"Size":"M","Total":1},{"Size":"L","Total":0}])");
    EXPECT_TRUE(Panel().IsVisible()) << "open until the save has finished";
    run.App().Frames(2);
    EXPECT_FALSE(Panel().IsVisible());
    ASSERT_EQ(store.saved.size(), 1u);
    EXPECT_EQ(store.saved[0].rfind("Cart/Cart2 ", 0), 0u) << store.saved[0];
    EXPECT_EQ(run.Find("BottomPanel/ButtonParent/Cart/Counter/CounterText").GetComponent<engine::Text>()->GetText(), "2");

    // The customer's own line now counts against what is left.
    ShopItemDetailPanel::Open(shirt);
    EXPECT_EQ(Available(0), "2");
    EXPECT_EQ(Available(1), "1");

    // A refused save keeps the screen open with the choice.
    store.refuse = true;
    Entry(1).TypeText("1");
    Panel().AddToCart();
    run.App().Frames(2);
    EXPECT_TRUE(Panel().IsVisible());
    EXPECT_EQ(Entry(1).GetText(), "1");
}

TEST_F(ItemDetailTest, EditingALineShowsItsPiecesAddedBackAndUpdatesThatLine) {
    auto line = Line({0, 2, 0});
    UserCart().Add(line);
    ASSERT_TRUE(ShopItemDetailPanel::OpenForEdit(line));
    EXPECT_EQ(ButtonLabel(), "Update Cart");
    EXPECT_EQ(Panel().EditedLine(), line);
    // M: 5 less 2 and 1 (others) less 2 (this line) plus this line's 2.
    EXPECT_EQ(Available(1), "2");
    EXPECT_EQ(Entry(1).GetText(), "2");
    EXPECT_EQ(Entry(0).GetText(), "0");
    EXPECT_EQ(Total(), Utility::ToCurrencyFormat(300));

    Entry(0).TypeText("1");
    Panel().AddToCart();
    run.App().Frames(2);
    EXPECT_FALSE(Panel().IsVisible());
    ASSERT_EQ(UserCart().Count(), 2u) << "the line is changed, no line is added";
    EXPECT_EQ(line->GetTotal("S"), 1);
    EXPECT_EQ(line->GetTotal("M"), 2);

    // Shown for a new choice after an edit: the label and the line are forgotten.
    ShopItemDetailPanel::Open(shirt);
    EXPECT_EQ(ButtonLabel(), "Add to Cart");
    EXPECT_EQ(Panel().EditedLine(), nullptr);
}

TEST_F(ItemDetailTest, ALineWithFewerSizesThanTheItemPairsItsEntriesBySize) {
    // Made before the catalogue put XS in front of the sizes.
    auto line = engine::json::FromJsonText<CartItemData>(
        R"({"ShopItemId":"Shirt","CartItemSizeList":[{"Size":"S","Total":1},{"Size":"M","Total":1},{"Size":"L","Total":0}]})");
    UserCart().Add(line);
    shirt->SizeQuantity.insert(shirt->SizeQuantity.begin(), {"XS", 3});
    ShopItemDetailPanel::OpenForEdit(line);
    ASSERT_EQ(Panel().Rows().size(), 4u);
    EXPECT_EQ(Entry(0).GetText(), "0") << "XS has no entry in the line";
    EXPECT_EQ(Available(0), "3");
    EXPECT_EQ(Entry(1).GetText(), "1");
    EXPECT_EQ(Entry(2).GetText(), "1");
    EXPECT_EQ(Available(1), "4");
}

TEST_F(ItemDetailTest, ThePlaceholderShowsUntilThePictureArrives) {
    ShopItemDetailPanel::Open(shirt);
    auto* image = Panel().IconImageList.at(0).Get();
    EXPECT_EQ(image->GetSprite(), Panel().PlaceholderSprite);
    auto picture = std::make_shared<engine::Texture>();
    picture->Width = 400;
    picture->Height = 600;
    shirt->ItemIcon = picture;
    run.App().Frames(1);
    EXPECT_EQ(image->GetSprite(), picture);
    EXPECT_NEAR(image->GetObject()->GetComponent<engine::AspectRatioFitter>()->AspectRatio(), 400.0 / 600.0, 1e-3);
}

TEST_F(ItemDetailTest, TheWishlistLookFollowsTheProfileAndTheBackKeyCloses) {
    auto& wishlist = FirebaseAuthenticationManager::Instance()->ProfileData->WishlistItemId;
    wishlist = {"Shirt"};
    ShopItemDetailPanel::Open(shirt);
    auto* heart = Panel().WishlistButton->GetObject()->GetComponent<engine::Image>();
    EXPECT_EQ(heart->GetSprite(), Panel().WishlistedSprite);
    wishlist.clear();
    Panel().OnWishlistCompleted();
    EXPECT_EQ(heart->GetSprite(), Panel().NormalWishlistSprite);

    engine::Input::PressBackKey();
    run.App().Frames(2);
    EXPECT_FALSE(Panel().IsVisible());
}

// The shop changes the shown item while the customer looks at it: the texts
// and what is left follow at once, the entries stay within what is left,
// new sizes get rows, and a removed item closes the screen.
TEST_F(ItemDetailTest, APushedChangeOfTheShownItemShowsAtOnce) {
    ShopItemDetailPanel::Open(shirt);
    Entry(0).TypeText("3");
    Entry(1).TypeText("2");
    auto& catalogue = FirebaseDatabaseManager::ShopItemDatabase();
    auto push = [&](std::shared_ptr<ShopItemData> record, ChangeStatusEnum status) {
        for (auto& held : catalogue.List)
            if (held->ItemId == record->ItemId) held = record;
        catalogue.OnDatabaseChanged.Invoke(record, status);
    };

    auto restocked = Shirt();
    restocked->ItemName = "Item Shirt (new)";
    restocked->ItemPrice = 200;
    restocked->SizeQuantity = {{"S", 2}, {"M", 9}, {"L", 1}};
    push(restocked, ChangeStatusEnum::Changed);
    EXPECT_EQ(Panel().Data(), restocked);
    EXPECT_EQ(Panel().ItemNameText->GetText(), "Item Shirt (new)");
    EXPECT_EQ(Available(0), "2");
    EXPECT_EQ(Available(1), "6"); // less the other customers' 3
    EXPECT_EQ(Available(2), "1");
    EXPECT_TRUE(Entry(2).Interactable());
    EXPECT_EQ(Entry(0).GetText(), "2") << "held within what is left";
    EXPECT_EQ(Entry(1).GetText(), "2");
    EXPECT_EQ(Total(), Utility::ToCurrencyFormat(4 * 200));

    // Another item's change leaves the screen alone.
    auto hat = testing_app::Item("Hat", "Male", false);
    hat->ItemName = "changed hat";
    push(hat, ChangeStatusEnum::Changed);
    EXPECT_EQ(Panel().ItemNameText->GetText(), "Item Shirt (new)");

    auto resized = Shirt();
    resized->SizeQuantity = {{"M", 9}, {"XL", 4}};
    push(resized, ChangeStatusEnum::Changed);
    ASSERT_EQ(Panel().Rows().size(), 2u);
    EXPECT_EQ(Row(1).GetObject()->Name(), "XL");
    EXPECT_EQ(Entry(0).GetText(), "2") << "the M entry kept";
    EXPECT_EQ(Entry(1).GetText(), "0");

    push(resized, ChangeStatusEnum::Removed);
    EXPECT_FALSE(Panel().IsVisible());
}

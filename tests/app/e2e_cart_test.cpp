// The item detail and the cart through the real dunmarel program, headless,
// driven by its automation driver against one local backend with the demo
// shop: a customer's choice lowers what a second customer sees, entries are
// held within what is left, the cart counter follows the saves, and two
// devices signed in to one account see the same cart, live.

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "backend_fixture.h"
#include "tests/support/ProgramRun.h"

namespace {

const std::string Rows = "//SizeQuantityContentParent/";
const std::string Counter = "Panel Parent/BottomPanel/ButtonParent/Cart/Counter/CounterText";

std::string Row(const std::string& size, const std::string& part) {
    if (part == "entry") return Rows + size + "/TotalOrderInputField";
    return Rows + size + "/Quantity/QuantityValueText";
}

std::string Register(const std::string& name, const std::string& email) {
    return "waitfor //LoginPanel visible 30\n"
           "waitfor //FaderPanel hidden 5\n"
           "click //CreateNewUserButton\n"
           "waitfor //RegisterPanel visible 10\n"
           "waitfor //FaderPanel hidden 5\n"
           "type //NameInputField " + name + "\n"
           "type //PhoneNumberInputField 081234567890\n"
           "type //EmailInputField " + email + "\n"
           "type //PasswordInputField secret-pass-1\n"
           "click //RegisterButton\n"
           "waitfor //HomePanel visible 30\n"
           "waitfor //FaderPanel hidden 10\n"
           "waitfor //BusyPanel hidden 30\n";
}

std::string SignIn(const std::string& email) {
    return "waitfor //LoginPanel visible 30\n"
           "waitfor //FaderPanel hidden 5\n"
           "type //EmailInputField " + email + "\n"
           "type //PasswordInputField secret-pass-1\n"
           "click //SignInViaEmailButton\n"
           "waitfor //HomePanel visible 30\n"
           "waitfor //FaderPanel hidden 10\n"
           "waitfor //BusyPanel hidden 30\n";
}

// The men's wear from its home tile, then the detail of one tile.
std::string OpenFromTile(const std::string& itemId) {
    return "click Panel Parent/HomePanel/Content/ContentParent/Men\n"
           "click Panel Parent/ShopPanel/Content/ShopItemScroll/Viewport/ShopItemDataParent/" + itemId + "\n"
           "expect //ShopItemDetailPanel visible\n"
           "expect //AddToCartButton/Text text=Add to Cart\n";
}

std::string AddAndClose() {
    return "click //AddToCartButton\n"
           "waitfor //BusyPanel hidden 10\n"
           "waitfor //ShopItemDetailPanel hidden 5\n";
}

// "Rp" and the amount with a dot between groups of three digits.
std::string Rupiah(int amount) {
    std::string digits = std::to_string(amount);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ".");
    return "Rp" + digits;
}

class E2ECart : public ::testing::Test {
protected:
    testing_app::BackendTestRun backend{[] {
        testing_app::BackendRunOptions options;
        options.seedDemoShop = true;
        return options;
    }()};

    testsupport::ProgramResult Run(const std::string& device, const std::string& script) {
        auto folder = backend.Folder() / device;
        std::filesystem::create_directories(folder);
        return testsupport::RunHeadless(folder, script + "quit\n", "--backend " + backend.Server().BaseUrl());
    }

    // The stock of Item001 as the demo shop holds it.
    int Stock(const std::string& size) {
        for (const auto& entry : backend.AdminGet("ShopItemData/Item001/SizeQuantity"))
            if (entry.at("Size") == size) return entry.at("Quantity").get<int>();
        ADD_FAILURE() << "Item001 has no size " << size;
        return 0;
    }
};

} // namespace

TEST_F(E2ECart, AChoiceLowersWhatTheNextCustomerSeesAndEntriesStayWithinIt) {
    const int s = Stock("S"), m = Stock("M"), xl = Stock("XL");
    ASSERT_GT(m, 5);
    ASSERT_GT(s, 0);
    // The first customer takes 5 in M and every piece of XL.
    auto first = Run("ani", Register("Ani", "ani@example.com") + OpenFromTile("Item001") +
                                "expect " + Row("M", "left") + " text=" + std::to_string(m) + "\n"
                                "type " + Row("M", "entry") + " 5\n"
                                "type " + Row("XL", "entry") + " " + std::to_string(xl + 40) + "\n"
                                "expect " + Row("XL", "entry") + " text=" + std::to_string(xl) + "\n" +
                                AddAndClose() + "expect " + Counter + " text=1\n");
    ASSERT_EQ(first.status, 0) << first.output;

    // The first hot offer in catalogue order leads the slideshow.
    auto catalogue = backend.AdminGet("ShopItemData");
    std::string offer;
    for (auto it = catalogue.begin(); it != catalogue.end(); ++it)
        if (it->value("Favorite", false) && (offer.empty() || std::stoi(it.key().substr(4)) < std::stoi(offer.substr(4)))) offer = it.key();
    ASSERT_FALSE(offer.empty());

    const std::string mLeft = std::to_string(m - 5);
    auto second = Run("budi", Register("Budi", "budi@example.com") +
                                  // A new customer's cart is empty: the counter shows 0.
                                  "expect " + Counter + " text=0\n"
                                  "click //SlideshowContentParent/" + offer + "\n"
                                  "expect //ShopItemDetailPanel visible\n"
                                  "expect //ItemNameText text=\"" + catalogue[offer].at("ItemName").get<std::string>() + "\"\n"
                                  "key escape\n"
                                  "wait 0.1\n"
                                  "expect //ShopItemDetailPanel hidden\n" +
                                  OpenFromTile("Item001") +
                                  "expect " + Row("S", "left") + " text=" + std::to_string(s) + "\n"
                                  "expect " + Row("M", "left") + " text=" + mLeft + "\n"
                                  "expect " + Row("XL", "left") + " text=Kosong\n"
                                  "expect " + Row("XL", "entry") + " disabled\n"
                                  "expect " + Row("XL", "entry") + " text=0\n"
                                  // Typing beyond what is left, below 0, and no number at all.
                                  "type " + Row("M", "entry") + " " + std::to_string(m) + "\n"
                                  "expect " + Row("M", "entry") + " text=" + mLeft + "\n"
                                  "type " + Row("S", "entry") + " -1\n"
                                  "expect " + Row("S", "entry") + " text=0\n"
                                  // The entry takes digits only.
                                  "type " + Row("S", "entry") + " 2x\n"
                                  "expect " + Row("S", "entry") + " text=2\n"
                                  "type " + Row("S", "entry") + " 1\n"
                                  "dump //TotalValueText\n" +
                                  AddAndClose() + "expect " + Counter + " text=1\n" +
                                  // Opened again, the customer's own choice counts too.
                                  "click Panel Parent/ShopPanel/Content/ShopItemScroll/Viewport/ShopItemDataParent/Item001\n"
                                  "expect " + Row("M", "left") + " text=Kosong\n"
                                  "expect " + Row("S", "left") + " text=" + std::to_string(s - 1) + "\n"
                                  // Nothing entered: the button does nothing and the screen stays.
                                  "click //AddToCartButton\n"
                                  "wait 0.5\n"
                                  "expect //ShopItemDetailPanel visible\n"
                                  "expect " + Counter + " text=1\n"
                                  "key escape\n"
                                  "wait 0.1\n"
                                  "expect //ShopItemDetailPanel hidden\n");
    ASSERT_EQ(second.status, 0) << second.output;
    // (1 + m - 5) pieces at the unit price.
    const int price = backend.AdminGet("ShopItemData/Item001/ItemPrice").get<int>();
    EXPECT_NE(second.output.find("TotalValueText | Text | " + Rupiah((1 + m - 5) * price) + " |"), std::string::npos) << second.output;

    // What the backend holds: one cart per customer, one line each, an entry for every size.
    auto carts = backend.AdminGet("Cart");
    ASSERT_EQ(carts.size(), 2u) << carts.dump();
    std::vector<std::string> lines;
    for (const auto& cart : carts) {
        ASSERT_EQ(cart.at("ItemDataList").size(), 1u) << cart.dump();
        std::string sizes;
        for (const auto& entry : cart.at("ItemDataList")[0].at("CartItemSizeList"))
            sizes += entry.at("Size").get<std::string>() + "=" + std::to_string(entry.at("Total").get<int>()) + " ";
        lines.push_back(sizes);
    }
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"S=0 M=5 L=0 XL=" + std::to_string(xl) + " ", "S=1 M=" + mLeft + " L=0 XL=0 "}));
}

TEST_F(E2ECart, TwoDevicesOfOneCustomerSeeTheSameCartLive) {
    const int s = Stock("S"), m = Stock("M");
    ASSERT_GT(m, 2);
    auto first = Run("phone", Register("Citra", "citra@example.com") + OpenFromTile("Item001") + "type " + Row("S", "entry") + " 1\n" +
                                  AddAndClose() + "expect " + Counter + " text=1\n");
    ASSERT_EQ(first.status, 0) << first.output;

    // The tablet signs in and waits; the phone, started once the tablet shows
    // the stored cart, chooses the same item again: a second line.
    const auto ready = backend.Folder() / "tablet-ready.png";
    auto tablet = std::async(std::launch::async, [&] {
        return Run("tablet", SignIn("citra@example.com") + "expect " + Counter + " text=1\n"
                             "shot " + ready.string() + "\n"
                             // App time runs ahead of the wall clock while no request is out: a long wait.
                             "waitfor " + Counter + " text=\"2\" 100000\n" +
                             OpenFromTile("Item001") +
                             "expect " + Row("S", "left") + " text=" + std::to_string(s - 1) + "\n"
                             "expect " + Row("M", "left") + " text=" + std::to_string(m - 2) + "\n");
    });
    for (int i = 0; i < 600 && !std::filesystem::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(std::filesystem::exists(ready)) << tablet.get().output;
    auto phone = Run("phone", "waitfor //HomePanel visible 30\n"
                              "waitfor //FaderPanel hidden 10\n"
                              "waitfor //BusyPanel hidden 30\n"
                              "expect " + Counter + " text=1\n" + OpenFromTile("Item001") +
                              "type " + Row("M", "entry") + " 2\n" + AddAndClose() + "expect " + Counter + " text=2\n");
    EXPECT_EQ(phone.status, 0) << phone.output;
    // A phone that failed lets the tablet's wait end all the same.
    if (phone.status != 0)
        backend.AdminPut("Cart/" + backend.AdminGet("Cart").begin().key() + "/ItemDataList/1", backend.AdminGet("Cart").begin()->at("ItemDataList")[0]);
    auto seen = tablet.get();
    EXPECT_EQ(seen.status, 0) << seen.output;
    auto carts = backend.AdminGet("Cart");
    ASSERT_EQ(carts.size(), 1u) << carts.dump();
    EXPECT_EQ(carts.begin()->at("ItemDataList").size(), 2u) << carts.dump();
}

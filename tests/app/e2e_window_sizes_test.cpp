// Every screen at the window sizes customers use, through the real dunmarel
// program, headless, with the backend it starts inside itself: at each size
// every control a person can use on the screen and its bars can be scrolled
// to, lies inside the window and takes the pointer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace {

struct Size {
    int width, height;
};

// A small phone, a phone, a phone on its side, a laptop, a desktop.
const std::vector<Size> kSizes = {{320, 568}, {390, 844}, {844, 390}, {1280, 800}, {1920, 1080}};
const char* const kBars[] = {"Panel Parent/TopPanel/Bar", "Panel Parent/BottomPanel"};

// At each size, reach every control of the panels; then back to the phone.
std::string AtEverySize(const std::vector<std::string>& panels, const std::vector<Size>& sizes = kSizes) {
    std::string script;
    for (const Size& size : sizes) {
        script += "size " + std::to_string(size.width) + " " + std::to_string(size.height) + "\n";
        for (const auto& panel : panels) script += "reach " + panel + "\n";
    }
    return script + "size 390 844\n";
}

std::vector<std::string> WithBars(const std::string& panel) { return {panel, kBars[0], kBars[1]}; }

} // namespace

TEST(E2EWindowSizes, EveryControlOfEveryScreenCanBeReachedAtEverySize) {
    testsupport::TempDir temp{"dunmarel-e2e-sizes"};
    std::vector<Size> signInSizes = kSizes;
    signInSizes.push_back({320, 500}); // lower than any phone: the lower buttons only by scrolling
    std::string script = "waitfor //LoginPanel visible 30\n"
                         "waitfor //FaderPanel hidden\n" +
                         AtEverySize({"Panel Parent/LoginPanel"}, signInSizes) +
                         "click //ForgotPasswordButton\n"
                         "waitfor //ForgotPasswordPanel visible 10\n"
                         "waitfor //FaderPanel hidden 5\n" +
                         AtEverySize({"Panel Parent/ForgotPasswordPanel"}) +
                         "click //ForgotPasswordPanel/GoToLoginButton\n"
                         "waitfor //LoginPanel visible 10\n"
                         "waitfor //FaderPanel hidden 5\n"
                         "click //CreateNewUserButton\n"
                         "waitfor //RegisterPanel visible 10\n"
                         "waitfor //FaderPanel hidden 5\n" +
                         AtEverySize({"Panel Parent/RegisterPanel"}, signInSizes) +
                         // Registered on a low window: the button far down is scrolled to.
                         "size 844 390\n"
                         "type //NameInputField Sari Wulandari\n"
                         "type //PhoneNumberInputField 081300000000\n"
                         "type //EmailInputField sari@example.com\n"
                         "type //PasswordInputField sari-pass-1\n"
                         "click //RegisterButton\n"
                         "size 390 844\n"
                         "waitfor //HomePanel visible 30\n"
                         "waitfor //FaderPanel hidden 10\n"
                         "waitfor //BusyPanel hidden 30\n"
                         // The banner of the first screen goes after its five seconds.
                         "wait 6\n" +
                         AtEverySize(WithBars("Panel Parent/HomePanel")) +
                         "click Panel Parent/HomePanel/Content/ContentParent/Men\n"
                         "waitfor //BusyPanel hidden 10\n" +
                         AtEverySize(WithBars("Panel Parent/ShopPanel")) +
                         "click //ToggleMoreDetailPanelButton\n"
                         "wait 0.4\n" +
                         AtEverySize({"Panel Parent/TopPanel/MoreDetailPanel"}) +
                         "click //MoreDetailButtonParent/Contact Us\n"
                         "waitfor //ContactPanel visible\n"
                         "wait 0.4\n" + // the menu slides out

                         AtEverySize(WithBars("Panel Parent/ContactPanel")) +
                         "click //ToggleMoreDetailPanelButton\n"
                         "wait 0.4\n"
                         "click //MoreDetailButtonParent/Chat\n"
                         "waitfor //ChatPanel visible\n"
                         "wait 0.4\n" +
                         AtEverySize(WithBars("Panel Parent/ChatPanel")) +
                         "click //ButtonParent/Order\n"
                         "waitfor Panel Parent/OrderPanel visible 10\n" +
                         AtEverySize(WithBars("Panel Parent/OrderPanel")) +
                         "click //BottomPanel//Profile\n"
                         "waitfor //ProfilePanel visible 10\n"
                         "waitfor //BusyPanel hidden 10\n" +
                         AtEverySize(WithBars("Panel Parent/ProfilePanel")) +
                         "click //ButtonParent/Home\n"
                         "click Panel Parent/HomePanel/Content/ContentParent/Men\n"
                         "waitfor //BusyPanel hidden 10\n"
                         "click Panel Parent/ShopPanel/Content/ShopItemScroll/Viewport/ShopItemDataParent/Item001\n"
                         "waitfor //ShopItemDetailPanel visible 5\n"
                         "waitfor //BusyPanel hidden 10\n" +
                         AtEverySize(WithBars("Panel Parent/ShopItemDetailPanel")) +
                         // Into the cart on a phone on its side: the button below the size rows is scrolled to.
                         "size 844 390\n"
                         "type //SizeQuantityContentParent/M/TotalOrderInputField 1\n"
                         "click //AddToCartButton\n"
                         "size 390 844\n"
                         "waitfor //ShopItemDetailPanel hidden 10\n"
                         "waitfor //BusyPanel hidden 10\n"
                         "click //ButtonParent/Cart\n"
                         "waitfor //CartPanel visible 5\n"
                         "waitfor //BusyPanel hidden 10\n" +
                         AtEverySize(WithBars("Panel Parent/CartPanel")) +
                         "click //CartTab//NextButton\n"
                         "waitfor //AddressTab//NextButton visible 5\n" +
                         AtEverySize(WithBars("Panel Parent/CartPanel"));
    auto result = testsupport::RunHeadless(temp.Path(), script);
    EXPECT_EQ(result.status, 0) << result.output;
}

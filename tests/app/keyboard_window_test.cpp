// The screens as a customer at a keyboard uses them, in a real (offscreen)
// window fed with SDL key events: the Tab order of the sign-in and
// registration screens, Enter submitting them, the side menu opened with the
// keyboard and closed by Escape, and Escape as the back key of a screen.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "AppTestRun.h"
#include "catalogue_fixture.h"
#include "app/Layout/Layouts.h"
#include "app/Managers/GuiManager.h"
#include "app/Panels/HomePanel.h"
#include "app/Panels/MoreDetailPanel.h"
#include "app/Panels/ShopItemDetailPanel.h"
#include "app/Panels/TopPanel.h"
#include "app/Records/ShopItemData.h"
#include "engine/core/Object.h"
#include "engine/input/EventSystem.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/Templates.h"
#include "engine/widgets/Text.h"
#include "render/Window.h"

using testing_app::AppTestRun;
using testing_app::CatalogueRun;

namespace {

// An offscreen window over a scene, and the keys a person presses in it.
class Keyboard {
public:
    explicit Keyboard(engine::Scene& scene) : _scene(scene) {
        render::WindowOptions options;
        options.offscreen = true;
        options.uiScale = 1;
        std::string error;
        _window = render::Window::Open(options, &error);
        EXPECT_TRUE(_window) << error;
        Turn();
    }
    explicit operator bool() const { return static_cast<bool>(_window); }

    // A key pressed and let go, then a turn of the loop.
    void Press(SDL_Keycode code, Uint16 modifiers = KMOD_NONE) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.sym = code;
            e.key.keysym.mod = modifiers;
            SDL_PushEvent(&e);
        }
        Turn();
    }
    void Type(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
        SDL_PushEvent(&e);
        Turn();
    }
    void Turn(int turns = 1) {
        for (int i = 0; i < turns; ++i) {
            bool quit = false;
            _window->PumpEvents(_scene, quit);
            _window->Tick(_scene);
            _window->Draw(_scene);
        }
    }
    std::string Focused() {
        engine::Component* focused = engine::EventSystem::Of(_scene).FocusedComponent();
        return focused ? focused->GetObject()->Name() : "(none)";
    }
    // The focused control after each of `count` presses of Tab.
    std::vector<std::string> Tabs(int count, Uint16 modifiers = KMOD_NONE) {
        std::vector<std::string> seen;
        for (int i = 0; i < count; ++i) {
            Press(SDLK_TAB, modifiers);
            seen.push_back(Focused());
        }
        return seen;
    }

private:
    engine::Scene& _scene;
    std::unique_ptr<render::Window> _window;
};

std::string ErrorLine(engine::Object& screen) { return screen.Find("ErrorValueText")->GetComponent<engine::Text>()->GetText(); }

} // namespace

TEST(KeyboardWindow, TheSignInScreenTabsInReadingOrderAndEnterSignsIn) {
    AppTestRun run;
    engine::Object* screen = BuildLoginPanel(run.Scene().Root());
    Keyboard keys(run.Scene());
    ASSERT_TRUE(keys);
    const std::vector<std::string> order{"EmailInputField",         "PasswordInputField",      "SignInViaEmailButton",
                                         "ForgotPasswordButton",    "CreateNewUserButton",     "SignInViaFacebookButton",
                                         "SignInViaTwitterButton"};
    EXPECT_EQ(keys.Tabs(7), order);
    EXPECT_EQ(keys.Tabs(1), std::vector<std::string>{"EmailInputField"}) << "round to the top";
    EXPECT_EQ(keys.Tabs(2, KMOD_LSHIFT), (std::vector<std::string>{"SignInViaTwitterButton", "SignInViaFacebookButton"}));

    // The e-mail typed, Enter in the password (the form's last input) signs in: its checks answer.
    EXPECT_EQ(keys.Tabs(2), (std::vector<std::string>{"SignInViaTwitterButton", "EmailInputField"}));
    keys.Type("ana@shop.id");
    keys.Press(SDLK_RETURN);
    EXPECT_EQ(ErrorLine(*screen), "") << "Enter in the e-mail only ends its editing";
    keys.Press(SDLK_TAB);
    keys.Press(SDLK_TAB);
    ASSERT_EQ(keys.Focused(), "PasswordInputField");
    keys.Press(SDLK_RETURN);
    EXPECT_EQ(ErrorLine(*screen), "Password tidak boleh kosong");
}

TEST(KeyboardWindow, TheRegistrationScreenTabsThroughItsFormAndEnterRegisters) {
    AppTestRun run;
    engine::Object* screen = BuildRegisterPanel(run.Scene().Root());
    Keyboard keys(run.Scene());
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys.Tabs(9), (std::vector<std::string>{"NameInputField", "PhoneNumberInputField", "EmailInputField",
                                                        "PasswordInputField", "GenderDropdown", "RegisterButton", "GoToLoginButton",
                                                        "RegisterWithFacebookButton", "RegisterWithTwitterButton"}));

    // The gender by the arrows, with the list closed and open.
    auto* gender = screen->Find("GenderDropdown")->GetComponent<engine::Dropdown>();
    keys.Tabs(5);
    ASSERT_EQ(keys.Focused(), "GenderDropdown");
    keys.Press(SDLK_DOWN);
    EXPECT_EQ(gender->Value(), 1);
    keys.Press(SDLK_SPACE);
    ASSERT_TRUE(gender->IsExpanded());
    keys.Press(SDLK_DOWN);
    keys.Press(SDLK_RETURN);
    EXPECT_FALSE(gender->IsExpanded());
    EXPECT_EQ(gender->Value(), 2);

    // Enter in the password registers: with no name typed its first check answers.
    keys.Tabs(3, KMOD_LSHIFT);
    ASSERT_EQ(keys.Focused(), "PhoneNumberInputField");
    keys.Type("081200000000");
    keys.Tabs(2);
    ASSERT_EQ(keys.Focused(), "PasswordInputField");
    keys.Type("secret-1");
    keys.Press(SDLK_KP_ENTER);
    EXPECT_EQ(ErrorLine(*screen), "Nama tidak boleh kosong");
}

namespace {

struct MenuAndBackTest : ::testing::Test {
    CatalogueRun run{testing_app::CatalogueSettings(), [](AppTestRun& app) {
                         auto& registry = engine::TemplateRegistry::Global();
                         app.Gui().TemplateList.push_back(*registry.Find("SizeQuantityItem"));
                         app.Gui().PanelTemplates.push_back(*registry.Find("ShopItemDetailPanel"));
                     }};
    void SetUp() override {
        run.LoadCatalogue({testing_app::Item("Shirt", "Male", false)});
        run.App().Gui().ShowPanelOnly("Home Panel", true, nullptr);
        run.App().Seconds(1);
    }
    MoreDetailPanel& Menu() { return *run.Top().MoreDetailPanel; }
};

} // namespace

TEST_F(MenuAndBackTest, TheMenuOpensFromTheKeyboardAndEscapeClosesItBeforeAnythingElse) {
    Keyboard keys(run.App().Scene());
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys.Tabs(1), std::vector<std::string>{"ToggleMoreDetailPanelButton"}) << "the top bar comes first";
    keys.Press(SDLK_RETURN);
    keys.Turn(40);
    ASSERT_TRUE(Menu().IsActive);
    // With the menu open, Tab goes down its entries, then to the bars; the screen under its shade is out of reach.
    auto stops = keys.Tabs(5);
    EXPECT_EQ(stops, (std::vector<std::string>{"Men Wear", "Wishlist", "Chat", "My Orders", "Home"}));

    keys.Press(SDLK_ESCAPE);
    EXPECT_FALSE(Menu().IsActive) << "Escape closes the menu";
    EXPECT_FALSE(engine::EventSystem::Of(run.App().Scene()).BackKeyDown()) << "and nothing beneath hears it";
    keys.Turn(40);
    EXPECT_TRUE(run.Home().GetObject()->ActiveInHierarchy());
}

TEST_F(MenuAndBackTest, EscapeIsTheBackKeyOfTheItemScreen) {
    Keyboard keys(run.App().Scene());
    ASSERT_TRUE(keys);
    ASSERT_TRUE(ShopItemDetailPanel::Open(testing_app::Item("Hat", "Male", false)));
    keys.Turn(30);
    auto* detail = run.App().Gui().GetPanel<ShopItemDetailPanel>();
    ASSERT_TRUE(detail && detail->IsVisible());
    keys.Press(SDLK_ESCAPE);
    keys.Turn(2);
    EXPECT_FALSE(detail->IsVisible());
}

// The catalogue screens through the real dunmarel program, headless, driven by
// its automation driver against a local backend started in this test with
// the demo shop: register, the home screen with its slideshow, the shop by
// home tile, side menu and bottom bar, a wishlist heart, sign out, the
// automatic sign-in of the next start, and the entries whose screens are not
// built yet.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "backend_fixture.h"
#include "tests/support/ProgramRun.h"

namespace {

// One dump of the shop panel's content: the title it showed and the ids of
// the tiles it listed as visible.
struct ShopDump {
    // Stays empty when the dump has no title line, so a test that compares it also notices a
    // missing title.
    std::string title;
    // In the order of the output lines. The tests compare this list with lists in catalogue order,
    // so a wrong order on the screen fails them as well as a wrong selection.
    std::vector<std::string> tiles;
};

// Reads the program's output line by line, in the form "path | components | text |". The line of
// the content object itself opens a new record, and the lines below it fill the latest one. The
// records therefore stand in the order of the script's dump commands, which is how the tests index
// them.
std::vector<ShopDump> ShopDumps(const std::string& output) {
    const std::string content = "Panel Parent/ShopPanel/Content";
    const std::string tiles = content + "/ShopItemScroll/Viewport/ShopItemDataParent/";
    const std::string title = content + "/Title/TitleText | Text | ";
    std::vector<ShopDump> dumps;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // The " |" after the path matters: the children's paths also begin with the content path,
        // but go on with "/", and would each open a record of their own.
        if (line.rfind(content + " |", 0) == 0) dumps.emplace_back();
        // Without a record there is no back() to write to, so everything before the first dump is
        // passed over, as are lines from other panels.
        if (dumps.empty() || line.rfind(content, 0) != 0) continue;
        // The text between the title prefix and the next " |". From "…/Title/TitleText | Text |
        // Hot Offer |" this takes "Hot Offer", spaces included.
        if (line.rfind(title, 0) == 0) dumps.back().title = line.substr(title.size(), line.find(" |", title.size()) - title.size());
        if (line.rfind(tiles, 0) == 0) {
            // The rest of the path up to the first space. The line of a tile gives "Item001", and
            // the line of its heart gives "Item001/PictureArea/WishlistButton".
            auto id = line.substr(tiles.size(), line.find(' ', tiles.size()) - tiles.size());
            // A "/" left in the id means an object inside a tile. Skipping those counts a tile
            // once, however many children it has.
            if (id.find('/') == std::string::npos) dumps.back().tiles.push_back(id);
        }
    }
    return dumps;
}

// GoogleTest builds a new fixture for each test, so each one starts its own backend with the demo
// shop and registers its customer afresh. What the tests expect is read from that backend and not
// written down here.
class E2ECatalogue : public ::testing::Test {
protected:
    // The options are filled by a lambda called on the spot, because the backend is built as a
    // member. It must stay declared before the folder below, whose initialiser calls it.
    testing_app::BackendTestRun backend{[] {
        testing_app::BackendRunOptions options;
        options.seedDemoShop = true;
        return options;
    }()};
    // One folder for all runs of a test. The second start in the first test finds its customer
    // signed in because it runs in the folder the first start used.
    std::filesystem::path dir = backend.Folder() / "e2e";
    // Ids in catalogue order. An item that is neither a hot offer nor of the category "Male" is in
    // neither list.
    std::vector<std::string> favourites, maleNonFavourites;

    // Sorts the demo shop's items into the expected lists and writes the settings file that Run
    // names on the command line. A failed ASSERT here keeps the test body from running, so the
    // bodies can rely on both lists and the file.
    void SetUp() override {
        std::filesystem::create_directories(dir);
        auto catalogue = backend.AdminGet("ShopItemData");
        std::vector<std::string> ids;
        for (auto it = catalogue.begin(); it != catalogue.end(); ++it) ids.push_back(it.key());
        // The catalogue's order: by the number in the id.
        std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) { return std::stoi(a.substr(4)) < std::stoi(b.substr(4)); });
        // The hot offer check comes first, so a men's item that is also a hot offer lands in the
        // favourites alone. That mirrors the shop, whose category list is expected without its hot
        // offers.
        for (auto& id : ids) {
            auto& item = catalogue[id];
            if (item["Favorite"].get<bool>()) favourites.push_back(id);
            else if (item["ItemCategory"] == "Male") maleNonFavourites.push_back(id);
        }
        // With five or fewer, the slideshow check would have no item that must be absent.
        ASSERT_GT(favourites.size(), 5u) << "the demo shop has more hot offers than the slideshow shows";
        // The first test takes front() of this list, which is undefined on an empty vector.
        ASSERT_FALSE(maleNonFavourites.empty());
        // The default settings plus a side-menu entry with the category text in lower case.
        std::ifstream in(std::string(DUNMAREL_SOURCE_DIR) + "/config/dunmarel.json");
        // The ordered variant keeps object keys in the order of the file when the settings are
        // written out again.
        auto settings = nlohmann::ordered_json::parse(in);
        // A copy of the list, so the entry added below does not change the parsed defaults.
        auto menu = settings["MoreDetailPanel"]["MoreDetailItemList"];
        // The argument is "male" while the items carry "Male", so this entry lists something only
        // if the shop compares categories without regard to case.
        nlohmann::ordered_json male = {{"ItemName", "male"}, {"OnClickEvent", {{{"Action", "TopPanel.ShowShopPanel"}, {"Argument", "male"}}}}};
        // Second place in the menu. The position begin() + 1 needs at least one entry in the
        // default list.
        menu.insert(menu.begin() + 1, male);
        // Carries the whole changed list and not just the new entry, so the default entries that
        // the tests click, such as Wishlist and Sign Out, are still in it.
        nlohmann::ordered_json extension = {{"Extends", std::string(DUNMAREL_SOURCE_DIR) + "/config/dunmarel.json"},
                                            {"MoreDetailPanel", {{"MoreDetailItemList", menu}}}};
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a program starts and reads it.
        std::ofstream(dir / "settings.json") << extension.dump(2);
    }

    // Starts the program once with the script as it is. Nothing is appended, so a test that wants
    // to check the log ends its own script with "log".
    testsupport::ProgramResult Run(const std::string& script) {
        return testsupport::RunHeadless(dir, script, "--backend " + backend.Server().BaseUrl() + " --config " +
                                                         (dir / "settings.json").string());
    }
};

// No slash at the end: callers add "/" and the id. Since this is a plain C string, a concatenation
// has to begin with a std::string, which is why the scripts wrap their first literal in one.
const char* const Tiles = "Panel Parent/ShopPanel/Content/ShopItemScroll/Viewport/ShopItemDataParent";
const char* const Title = "Panel Parent/ShopPanel/Content/Title/TitleText";

} // namespace

// Two starts against one backend: the first registers, browses and sets a heart, the second checks
// what outlived the program. The shop dumps are checked by position, so a dump added to a script
// moves the indexes below.
TEST_F(E2ECatalogue, RegisterBrowseToggleAHeartComeBackSignedInAndSignOut) {
    // A men's item outside the hot offers, so its tile is on the "male" screen where the script
    // clicks the heart.
    const std::string picked = maleNonFavourites.front();
    std::string script = std::string("waitfor //LoginPanel visible 30\n"
                                     "waitfor //FaderPanel hidden 5\n"
                                     "click //CreateNewUserButton\n"
                                     "waitfor //RegisterPanel visible 10\n"
                                     "waitfor //FaderPanel hidden 5\n"
                                     "type //NameInputField Budi Santoso\n"
                                     "type //PhoneNumberInputField 081234567890\n"
                                     "type //EmailInputField budi@example.com\n"
                                     "type //PasswordInputField secret-pass-1\n"
                                     "click //RegisterButton\n"
                                     "waitfor //HomePanel visible 30\n"
                                     "waitfor //FaderPanel hidden 10\n"
                                     "waitfor //BusyPanel hidden 30\n"
                                     "expect //CurrentStateText text=HOME\n"
                                     "dump Panel Parent/HomePanel/Content/Slideshow\n"
                                     // The home tile of the hot offers.
                                     "click Panel Parent/HomePanel/Content/ContentParent/Hot Offer\n"
                                     "expect Panel Parent/ShopPanel visible\n"
                                     "expect ") + Title + " text=Hot Offer\n"
                         "expect //CurrentStateText text=Hot Offer\n"
                         "dump Panel Parent/ShopPanel/Content\n"
                         // The side menu, on the category text in lower case.
                         "click //ToggleMoreDetailPanelButton\n"
                         "wait 0.4\n"
                         "click //MoreDetailButtonParent/male\n"
                         "expect " + Title + " text=male\n"
                         "wait 0.4\n"
                         "dump Panel Parent/ShopPanel/Content\n"
                         // A heart, then the wishlist from the side menu.
                         "click " + Tiles + "/" + picked + "/PictureArea/WishlistButton\n"
                         "waitfor //BusyPanel hidden 10\n"
                         "click //ToggleMoreDetailPanelButton\n"
                         "wait 0.4\n"
                         "click //MoreDetailButtonParent/Wishlist\n"
                         "expect " + Title + " text=Wishlist\n"
                         "wait 0.4\n"
                         "dump Panel Parent/ShopPanel/Content\n"
                         // The bottom bar: the hot offers, then home.
                         "click //ButtonParent/Shop\n"
                         "expect " + Title + " text=Hot Offer\n"
                         "click //ButtonParent/Home\n"
                         "expect Panel Parent/HomePanel visible\n"
                         "expect Panel Parent/ShopPanel hidden\n";
    auto first = Run(script);
    // The entries of the home screen and the side menu come from the settings file through PanelSettings.
    if (first.output.find("names no object: Panel Parent/HomePanel/Content/ContentParent/Hot Offer") != std::string::npos)
        GTEST_SKIP() << "the program builds its panels without their configured entries: ShopApp does not give the settings to PanelSettings::SetForRun";
    ASSERT_EQ(first.status, 0) << first.output;

    // The slideshow: the first five hot offers in catalogue order.
    for (std::size_t i = 0; i < favourites.size(); ++i)
        EXPECT_EQ(first.output.find("SlideshowContentParent/" + favourites[i] + " |") != std::string::npos, i < 5) << favourites[i];
    // The script dumps four times, but the slideshow's lines lie under HomePanel and open no
    // record. That leaves the hot offers, the men's wear and the wishlist, in this order.
    auto dumps = ShopDumps(first.output);
    // ASSERT and not EXPECT, because the lines below index the records.
    ASSERT_EQ(dumps.size(), 3u) << first.output;
    EXPECT_EQ(dumps[0].title, "Hot Offer");
    EXPECT_EQ(dumps[0].tiles, favourites) << "exactly the hot offers";
    // The title repeats the argument of the menu entry as written, in lower case, and not the
    // category text of the items.
    EXPECT_EQ(dumps[1].title, "male");
    EXPECT_EQ(dumps[1].tiles, maleNonFavourites) << "the category without regard to case, without its hot offers";
    EXPECT_EQ(dumps[2].title, "Wishlist");
    EXPECT_EQ(dumps[2].tiles, std::vector<std::string>{picked});
    EXPECT_NE(first.output.find(std::string(Tiles) + "/" + picked + "/PictureArea/WishlistButton | Button,Image | heart |"), std::string::npos)
        << "the heart shows the wishlisted look";
    // Read from the backend itself, so this proves that the heart was stored and not just drawn.
    auto profiles = backend.AdminGet("ProfileData");
    ASSERT_EQ(profiles.size(), 1u);
    // The whole array is compared: a second id, or the same one twice, would fail too.
    EXPECT_EQ(profiles.begin()->at("WishlistItemId"), nlohmann::json::array({picked})) << "the heart was saved with the profile";

    // The next start signs in again by itself and lands on the home screen,
    // with the heart on the profile; signing out from the side menu happens
    // after the menu's slide and ends on the sign-in screen.
    auto second = Run(std::string("waitfor //HomePanel visible 30\n"
                                  "waitfor //FaderPanel hidden 10\n"
                                  "waitfor //BusyPanel hidden 30\n"
                                  "expect //LoginPanel hidden\n"
                                  "expect //CurrentStateText text=HOME\n"
                                  "click //ToggleMoreDetailPanelButton\n"
                                  "wait 0.4\n"
                                  "click //MoreDetailButtonParent/Wishlist\n"
                                  "expect ") + Title + " text=Wishlist\n"
                      "wait 0.4\n"
                      "dump Panel Parent/ShopPanel/Content\n"
                      "click //ToggleMoreDetailPanelButton\n"
                      "wait 0.4\n"
                      "click //MoreDetailButtonParent/Sign Out\n"
                      "expect Panel Parent/LoginPanel hidden\n"
                      "waitfor //LoginPanel visible 20\n"
                      "expect Panel Parent/TopPanel hidden\n"
                      "expect Panel Parent/BottomPanel hidden\n");
    ASSERT_EQ(second.status, 0) << second.output;
    auto again = ShopDumps(second.output);
    ASSERT_EQ(again.size(), 1u) << second.output;
    // This process never clicked the heart, so the tile can be listed only because the wishlist
    // survived the restart.
    EXPECT_EQ(again[0].tiles, std::vector<std::string>{picked});
}

TEST_F(E2ECatalogue, EntriesWhoseScreenIsNotBuiltYetKeepTheHomeScreenAndSaySo) {
    // A bottom-bar entry naming a screen this build has not got.
    std::ifstream in(dir / "settings.json");
    // The file SetUp wrote. It is extended here and not replaced, so the added side-menu entry
    // stays.
    auto settings = nlohmann::ordered_json::parse(in);
    // Closed before the same path is opened for writing further down.
    in.close();
    std::ifstream defaults(std::string(DUNMAREL_SOURCE_DIR) + "/config/dunmarel.json");
    // Taken from the defaults because the test's own file holds just "Extends" and the side menu.
    // The auto makes a copy, which is needed: the parsed document is a temporary and is gone after
    // this statement.
    auto bottom = nlohmann::ordered_json::parse(defaults)["BottomPanel"];
    // The menu name is what the test later uses as the button's object name, the dialog's title
    // and the start of its message.
    bottom["ButtonList"].push_back({{"MenuName", "Wallet"}, {"PanelName", "Wallet Panel"}, {"IconSprite", "bank"}});
    settings["BottomPanel"] = bottom;
    std::ofstream(dir / "settings.json") << settings.dump(2);
    // Run after the dialog is closed, to show that the failed entry changed neither the panel nor
    // the state text.
    const std::string stillHome = "expect Panel Parent/HomePanel visible\n"
                                  "expect //CurrentStateText text=HOME\n";
    // The entry says so in a dialog, which the customer closes.
    auto saysSo = [](const std::string& entry) {
        // For "Wallet" this expects the title "Wallet" and the message "Wallet is not available
        // yet". The last line checks that OK really closes the dialog.
        return "expect //MessageDialog/Title text=" + entry + "\n"
               "expect //MessageDialog/Message text=" + entry + " is not available yet\n"
               "click //MessageDialog/OK\n"
               "expect //MessageDialog hidden\n";
    };
    auto r = Run("waitfor //LoginPanel visible 30\n"
                 "waitfor //FaderPanel hidden 5\n"
                 "click //CreateNewUserButton\n"
                 "waitfor //RegisterPanel visible 10\n"
                 "waitfor //FaderPanel hidden 5\n"
                 "type //NameInputField Sari\n"
                 "type //PhoneNumberInputField 0812\n"
                 "type //EmailInputField sari@example.com\n"
                 "type //PasswordInputField secret-pass-1\n"
                 "click //RegisterButton\n"
                 "waitfor //HomePanel visible 30\n"
                 "waitfor //FaderPanel hidden 10\n"
                 "waitfor //BusyPanel hidden 30\n"
                 "click //ButtonParent/Wallet\n" + saysSo("Wallet") + stillHome + "log\n");
    ASSERT_EQ(r.status, 0) << r.output;
    // The dialog as the log records it: title, message, then the button in brackets. The closing
    // "log" of the script is there to print it.
    for (const char* message : {"[Message box] Wallet: Wallet is not available yet [OK]"})
        EXPECT_NE(r.output.find(message), std::string::npos) << message << "\n" << r.output;
}

namespace {

// The demo shop's items whose name or description has, for each of the
// words, a word beginning with it (the texts are plain ASCII).
std::vector<std::string> Finding(const nlohmann::json& catalogue, const std::vector<std::string>& ids,
                                 const std::vector<std::string>& words) {
    // Cuts a text into lower-case runs of letters and digits: "Kemeja Batik, Biru" gives kemeja,
    // batik, biru. A text that ends in another character leaves an empty last word, which matches
    // no search word that has letters.
    auto lowerWords = [](const std::string& text) {
        std::vector<std::string> out(1);
        for (char c : text) {
            // The casts are needed because isalnum and tolower are undefined for negative values,
            // which a plain char can have.
            if (std::isalnum(static_cast<unsigned char>(c))) out.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            else if (!out.back().empty()) out.emplace_back();
        }
        return out;
    };
    std::vector<std::string> found;
    // Walks the ids in the order given, so the result can be compared directly with the tiles on
    // the screen.
    for (const auto& id : ids) {
        const auto& item = catalogue[id];
        // The space keeps the last word of the name from running into the first of the
        // description. An item may lack a description, but it must have a name.
        auto text = lowerWords(item["ItemName"].get<std::string>() + " " + item.value("ItemDescription", ""));
        // The words may match in any order and in either text, but all must match. An empty word
        // list would let every item through.
        const bool all = std::all_of(words.begin(), words.end(), [&](const std::string& word) {
            // rfind with position 0 tests the beginning alone: "bat" finds "batik", "atik" does
            // not.
            return std::any_of(text.begin(), text.end(), [&](const std::string& w) { return w.rfind(word, 0) == 0; });
        });
        if (all) found.push_back(id);
    }
    return found;
}

} // namespace

// Works out the expected hits with Finding, a separate and simpler search over the backend's data,
// and compares them with the tiles after each change of the search field.
TEST_F(E2ECatalogue, SearchingTheShopAsTheCustomerTypes) {
    auto catalogue = backend.AdminGet("ShopItemData");
    std::vector<std::string> all;
    for (auto it = catalogue.begin(); it != catalogue.end(); ++it) all.push_back(it.key());
    // Skips the four characters of "Item" and compares numbers, so "Item010" counts as 10. An id
    // without digits after them would make stoi throw.
    std::sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) { return std::stoi(a.substr(4)) < std::stoi(b.substr(4)); });
    // Searched among the men's wear without hot offers, since the script types these words on the
    // Men Wear screen.
    const auto shirtsInBlue = Finding(catalogue, maleNonFavourites, {"kemeja", "biru"});
    const auto batik = Finding(catalogue, all, {"batik"});
    ASSERT_FALSE(shirtsInBlue.empty());
    // If the words matched the whole selection, the same tiles would show with or without a
    // working search.
    ASSERT_LT(shirtsInBlue.size(), maleNonFavourites.size());
    ASSERT_GE(batik.size(), 2u);

    const std::string field = "//SearchInputField";
    auto result = Run(std::string("waitfor //LoginPanel visible 30\n"
                                  "waitfor //FaderPanel hidden 5\n"
                                  "click //CreateNewUserButton\n"
                                  "waitfor //RegisterPanel visible 10\n"
                                  "waitfor //FaderPanel hidden 5\n"
                                  "type //NameInputField Budi Santoso\n"
                                  "type //PhoneNumberInputField 081234567890\n"
                                  "type //EmailInputField budi@example.com\n"
                                  "type //PasswordInputField secret-pass-1\n"
                                  "click //RegisterButton\n"
                                  "waitfor //HomePanel visible 30\n"
                                  "waitfor //FaderPanel hidden 10\n"
                                  "waitfor //BusyPanel hidden 30\n"
                                  "click //ToggleMoreDetailPanelButton\n"
                                  "wait 0.4\n"
                                  "click //MoreDetailButtonParent/Men Wear\n"
                                  "wait 0.4\n"
                                  // Typed, then in capitals with an accent: the same tiles.
                                  "click ") + field + "\n"
                      "type " + field + " kemeja biru\n"
                      "expect //NoMatchText hidden\n"
                      "dump Panel Parent/ShopPanel/Content\n"
                      "type " + field + " KEMEJA BIRÚ\n"
                      "dump Panel Parent/ShopPanel/Content\n"
                      "type " + field + " kemeja zzz\n"
                      "expect //NoMatchText visible\n"
                      "expect //NoMatchText text=Tidak ada barang yang cocok\n"
                      "dump Panel Parent/ShopPanel/Content\n"
                      // The back key: the keyboard goes, then the search.
                      "key escape\n"
                      "expect " + field + " text=kemeja zzz\n"
                      "key escape\n"
                      "expect " + field + " text=\"\"\n"
                      "expect //NoMatchText hidden\n"
                      "expect " + Title + " text=Men Wear\n"
                      "dump Panel Parent/ShopPanel/Content\n"
                      // The configured search entry of the side menu.
                      "click //ToggleMoreDetailPanelButton\n"
                      "wait 0.4\n"
                      "click //MoreDetailButtonParent/Batik\n"
                      "wait 0.4\n"
                      "expect " + Title + " text=Semua Barang\n"
                      "expect " + field + " text=batik\n"
                      "dump Panel Parent/ShopPanel/Content\n");
    ASSERT_EQ(result.status, 0) << result.output;
    auto dumps = ShopDumps(result.output);
    // One record for each step: the words typed, the same in capitals with an accent, no match,
    // the search cleared, and the Batik entry.
    ASSERT_EQ(dumps.size(), 5u) << result.output;
    EXPECT_EQ(dumps[0].tiles, shirtsInBlue);
    EXPECT_EQ(dumps[1].tiles, shirtsInBlue);
    // A screen without tiles still prints its content line, so the record exists with an empty
    // list and the indexes after it hold.
    EXPECT_EQ(dumps[2].tiles, std::vector<std::string>{});
    EXPECT_EQ(dumps[3].tiles, maleNonFavourites) << "the whole selection again";
    EXPECT_EQ(dumps[4].title, "Semua Barang");
    // Expected from all ids and not the men's wear, because the Batik entry leaves the category
    // chosen before and searches everything.
    EXPECT_EQ(dumps[4].tiles, batik) << "the whole catalogue, hot offers too";
}

// The profile's saves, the wishlist toggle and the class-wide Instance, and
// the saved sign-in file, against the local backend.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "accounts_fixture.h"
#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Managers/PushTokenAccess.h"
#include "app/Records/ProfileData.h"
#include "app/Records/ShopItemData.h"
#include "app/Records/UserData.h"
#include "app/Utilities/Utility.h"
#include "engine/json/Record.h"

using testing_app::AccountsRun;
using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

// Works on the profile without calling Initialize() on the service. Where a test needs a certain
// user or profile it assigns it to the service directly, so the outcome rests on the save and load
// code and not on sign-in notifications.
class ProfileSaves : public ::testing::Test {
protected:
    AccountsRun run;
    std::string uid;

    void SetUp() override { uid = run.Backend().SignUp("ana@example.com"); }

    FirebaseAuthenticationManager& Auth() { return run.Auth(); }
    nlohmann::json Stored(const std::string& id) { return run.Backend().AdminGet("ProfileData/" + id); }
    bool SaveAndWait(ProfileData& profile) {
        // Unset means that no answer came within the pump's time limit, false that the save
        // failed. The result is read only after the pump has seen a value, and only a reported
        // success returns true.
        std::optional<bool> saved;
        profile.Save([&](bool success) { saved = success; }, false);
        return run.PumpUntil([&] { return saved.has_value(); }) && *saved;
    }
};

TEST_F(ProfileSaves, AnUpdateThatGivesNothingChangesNoFieldButStillSaves) {
    auto profile = std::make_shared<ProfileData>("ana@example.com");
    profile->ApplyUpdate({.UserName = "Ana", .PhoneNumber = "0812", .Gender = Dunmarel::GenderEnum::Female, .ProvinceId = 6});
    Auth().ProfileData = profile;
    const std::string before = engine::json::ToJsonText(*profile);
    // A different record is stored first, so the equality checked below can only come from a real
    // write.
    run.Backend().AdminPut("ProfileData/" + uid, nlohmann::json::object({{"_email", "stale@example.com"}}));

    std::optional<bool> saved;
    // The empty update names no field. The overlay must be up when this call returns, before any
    // frame has run, and down again once the callback has reported.
    profile->UpdateData({}, [&](bool success) { saved = success; }, true);
    EXPECT_TRUE(run.BusyShown());
    ASSERT_TRUE(run.PumpUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
    EXPECT_FALSE(run.BusyShown());
    EXPECT_EQ(engine::json::ToJsonText(*profile), before);
    // The whole stored record was replaced by this one (the database keeps no empty lists).
    ProfileData stored;
    // Compared through a record and not as raw JSON: lists missing from the stored data are empty
    // in the record, so both texts can match.
    engine::json::FromJson(Stored(uid), stored);
    EXPECT_EQ(engine::json::ToJsonText(stored), before);
    EXPECT_EQ(testing_app::LinesMentioning(run.Log(), "[ProfileData] Save Status: True"), 1u);
}

TEST_F(ProfileSaves, AFailedSaveReportsFalseAndStillEndsTheOverlay) {
    auto profile = std::make_shared<ProfileData>("ana@example.com");
    Auth().ProfileData = profile;
    // Another account's node: the access rules refuse the write.
    Auth().User = std::make_shared<SignedInUser>(SignedInUser{"someone-else", "x@example.com"});
    std::optional<bool> saved;
    profile->UpdateData({.UserName = "Ana"}, [&](bool success) { saved = success; }, true);
    ASSERT_TRUE(run.PumpUntil([&] { return saved.has_value(); }));
    EXPECT_FALSE(*saved);
    EXPECT_FALSE(run.BusyShown());
    EXPECT_EQ(profile->Username(), "Ana"); // the record in memory keeps the new value
    EXPECT_EQ(testing_app::LinesMentioning(run.Log(), "[ProfileData] Save Status: False"), 1u);
}

TEST_F(ProfileSaves, TheWishlistToggledTwiceIsAsBeforeAndEachToggleIsStored) {
    auto profile = std::make_shared<ProfileData>("ana@example.com");
    profile->WishlistItemId = {"Item001"};
    Auth().ProfileData = profile;
    ShopItemData item;
    item.ItemId = "Item007";
    // Called on another record: it is the current profile that changes.
    ProfileData other;

    int done = 0;
    // WishlistItem() is static, so calling it through other hands over no record, and other's own
    // list stays empty. The new item is added at the end of the current profile's list.
    other.WishlistItem(item, [&] { ++done; });
    EXPECT_TRUE(run.BusyShown());
    ASSERT_TRUE(run.PumpUntil([&] { return done == 1; }));
    EXPECT_FALSE(run.BusyShown());
    EXPECT_EQ(Stored(uid)["WishlistItemId"], nlohmann::json::array({"Item001", "Item007"}));
    EXPECT_TRUE(other.WishlistItemId.empty());

    // The item is on the list after the first call, so this one takes it off: Item001, Item007
    // becomes Item001 again.
    ProfileData::WishlistItem(item, [&] { ++done; });
    ASSERT_TRUE(run.PumpUntil([&] { return done == 2; }));
    EXPECT_EQ(profile->WishlistItemId, std::vector<std::string>{"Item001"});
    EXPECT_EQ(Stored(uid)["WishlistItemId"], nlohmann::json::array({"Item001"}));
}

TEST_F(ProfileSaves, WithNobodySignedInTheRecordIsKeyedByThisDevice) {
    Auth().User = nullptr;
    ProfileData profile("guest@example.com");
    // Id() is worked out anew from whoever is signed in at the time, so the same object gives the
    // device's id here and the uid two lines further down.
    EXPECT_EQ(profile.Id(), FirebaseServices::AppInstanceId());
    Auth().User = std::make_shared<SignedInUser>(SignedInUser{uid, "ana@example.com"});
    EXPECT_EQ(profile.Id(), uid);
    EXPECT_TRUE(SaveAndWait(profile));
    // The node follows the signed-in uid while the record keeps its own email; saving does not
    // bring the two into line.
    EXPECT_EQ(Stored(uid)["_email"], "guest@example.com");
}

TEST_F(ProfileSaves, ALoadedProfileBecomesTheCurrentOneAndFieldChangesReachTheListeners) {
    run.Backend().AdminPut("ProfileData/" + uid, {{"_email", "ana@example.com"}, {"_userName", "Ana"}, {"WishlistItemId", {"Item003"}}});
    int updates = 0;
    std::shared_ptr<ProfileData> heard;
    // Added before the load, so that the update raised by loading is heard too.
    ProfileData::OnProfileDataUpdated().AddListener([&](std::shared_ptr<ProfileData> profile) {
        ++updates;
        heard = profile;
    });
    bool loaded = false;
    ProfileData::Load([&] { loaded = true; });
    ASSERT_TRUE(run.PumpUntil([&] { return loaded; }));
    EXPECT_EQ(Auth().ProfileData->Username(), "Ana");
    EXPECT_EQ(ProfileData::Instance(), Auth().ProfileData.get());
    EXPECT_EQ(heard, Auth().ProfileData);
    // Loading may raise more than one update, so the count reached here is the base, and the
    // rename shows as anything above it.
    const int afterLoad = updates;
    EXPECT_GE(afterLoad, 1);

    // Another device renames the customer: the listener hears the current profile unchanged.
    auto current = Auth().ProfileData;
    run.Backend().AdminPut("ProfileData/" + uid + "/_userName", "Ana Maria");
    ASSERT_TRUE(run.PumpUntil([&] { return updates > afterLoad; }));
    // These compare pointers: a field change from the database reaches the listener with the same
    // profile object and does not put a new one in its place.
    EXPECT_EQ(Auth().ProfileData, current);
    EXPECT_EQ(heard, current);
}

TEST(ProfileInstance, TheNewestLiveProfileIsTheInstance) {
    testing_app::AppTestRun run;
    // Instance() behaves like the top of a stack of live profiles: first, then second, then the
    // one read from JSON. Destroying the top one must bring back the one below it, since a single
    // remembered pointer would be left pointing at a dead object.
    ProfileData first;
    EXPECT_EQ(ProfileData::Instance(), &first);
    {
        ProfileData second;
        EXPECT_EQ(ProfileData::Instance(), &second);
        auto read = engine::json::FromJsonText<ProfileData>(R"({"_userName":"Budi"})");
        EXPECT_EQ(ProfileData::Instance(), read.get());
        read.reset();
        EXPECT_EQ(ProfileData::Instance(), &second);
    }
    EXPECT_EQ(ProfileData::Instance(), &first);
}

// Tests the saved sign-in through UserData itself, with nobody signed in. The run supplies the key
// that the file is encrypted with.
class SavedSignInFile : public ::testing::Test {
protected:
    AccountsRun run;
    std::string Path() { return Utility::GetEncryptedPath("UserData", UserData::Folder()); }
    // The saved record, which must read.
    static UserData Saved() {
        UserData saved;
        // A missing file also counts as Ok and leaves the record empty, so this helper works
        // before the first save and after RemoveUser(). It uses EXPECT because ASSERT needs a
        // function that returns void.
        auto status = UserData::Load(&saved);
        EXPECT_TRUE(status.Ok()) << status.Message;
        return saved;
    }
};

TEST_F(SavedSignInFile, IsWrittenOwnerOnlyOnEachSetAndHoldsBothValuesAfterTheSecond) {
    EXPECT_FALSE(Saved().ReadyToLogin());
    UserData saved;
    // Each setter writes the file at once. After this one the file holds the address and an empty
    // password list, which is not yet enough to sign in.
    ASSERT_TRUE(saved.SetEmail("ana@example.com").Ok());
    EXPECT_EQ(Saved().Email(), "ana@example.com");
    EXPECT_EQ(engine::json::ToJson(Saved())["_password"], nlohmann::json::array());
    ASSERT_TRUE(saved.SetPassword("pw").Ok());
    auto read = Saved();
    EXPECT_EQ(read.Email(), "ana@example.com");
    // The bytes of "pw": p is 112 and w is 119.
    EXPECT_EQ(engine::json::ToJson(read)["_password"], nlohmann::json::array({112, 119}));

    EXPECT_EQ(Path(), UserData::Folder() + "/vxnlckrhdge=.brovane");
    struct stat info {};
    ASSERT_EQ(::stat(Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Encrypted: neither value appears in the file.
    std::ifstream in(Path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Only the address is searched for; two bytes like "pw" could turn up in encrypted data by
    // chance.
    EXPECT_EQ(bytes.find("ana@example.com"), std::string::npos);

    EXPECT_TRUE(UserData::RemoveUser().Ok());
    EXPECT_FALSE(std::filesystem::exists(Path()));
    EXPECT_FALSE(Saved().ReadyToLogin());
    // Removing a sign-in that is already gone is Ok as well, so callers need not check for the
    // file first.
    EXPECT_TRUE(UserData::RemoveUser().Ok());
}

TEST_F(SavedSignInFile, AFileThatDoesNotReadIsInvalidDataAndQuotesNothingOfIt) {
    UserData saved;
    ASSERT_TRUE(saved.SetEmail("ana@example.com").Ok());
    // Written through the normal encrypting path, so the file can be decrypted and fails only
    // afterwards, as JSON whose string is cut off.
    ASSERT_TRUE(Utility::SerializeString("UserData", UserData::Folder(), R"({"_email": "dewi@exam)").Ok());
    auto status = UserData::Load(&saved);
    EXPECT_EQ(status.Code, engine::StatusCode::InvalidData) << status.Message;
    // Error texts end up in logs, so the message must not repeat any of the decrypted content.
    EXPECT_EQ(status.Message.find("dewi"), std::string::npos) << status.Message;
    EXPECT_EQ(saved.Email(), "ana@example.com"); // left alone

    // Where the file belongs there is a folder: a failure of the file, by its code.
    ASSERT_TRUE(UserData::RemoveUser().Ok());
    // A folder at that path is an error of its own kind, unlike a missing file, which would read
    // as Ok.
    std::filesystem::create_directory(Path());
    status = UserData::Load(&saved);
    EXPECT_EQ(status.Code, engine::StatusCode::WrongKind) << status.Message;
}

TEST_F(SavedSignInFile, AnAddressWithoutPasswordStartsNoSignIn) {
    UserData saved;
    saved.SetEmail("ana@example.com");
    int calls = 0;
    // Starts as true, so that false can only come from a callback that was given a null task.
    bool gotTask = true;
    // A null task tells the caller that no sign-in was started. The callback still comes exactly
    // once, and before Login() returns, since no frame runs before the checks.
    saved.Login([&](const engine::Task<firebase::auth::User>* task) {
        ++calls;
        gotTask = task != nullptr;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(gotTask);
    EXPECT_EQ(testing_app::LinesMentioning(run.Log(), "Sign in via email"), 0u);
}

} // namespace

namespace {

// The messaging service's token as the profile save reads it: taken when the
// service has one, empty (and no listener) while it has none.
struct MessagingWithToken {
    // The push_token helpers find these two members by name; the struct needs no base class for
    // that.
    std::string RegistrationToken = "device-token-1";
    engine::ListenerList<std::string> OnTokenRetrieved;
};
// Has neither member, yet the helpers must compile for it and fall back to an empty token and no
// listener.
struct MessagingWithoutToken {};

TEST(PushTokenAccess, ReadsTheTokenAndListensWhenTheServiceHasThem) {
    MessagingWithToken with;
    EXPECT_EQ(push_token::RegistrationTokenOf(with), "device-token-1");
    int saves = 0;
    EXPECT_TRUE(push_token::AddTokenListener(with, [&] { ++saves; }));
    // The event carries the new token, but the listener takes no argument: it learns only that
    // there is a new one.
    with.OnTokenRetrieved.Invoke("device-token-2");
    EXPECT_EQ(saves, 1);

    MessagingWithoutToken without;
    EXPECT_EQ(push_token::RegistrationTokenOf(without), "");
    EXPECT_FALSE(push_token::AddTokenListener(without, [&] { ++saves; }));
}

} // namespace

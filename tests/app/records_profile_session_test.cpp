// What the profile record makes of a stored profile, with the signed-in
// account and the record store of the run replaced by fakes: no backend,
// and the read's answer is whatever the case needs.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppTestRun.h"
#include "app/Bases/IRecordStore.h"
#include "app/Records/IAccountSession.h"
#include "app/Records/ProfileData.h"
#include "engine/json/Record.h"

namespace {

using firebase::database::DataSnapshot;

// The signed-in account as plain fields: a test sets user and profile directly, and the code under
// test reads them back and replaces the profile through SetProfile.
class FakeSession : public IAccountSession {
public:
    std::optional<AccountIdentity> user;
    std::shared_ptr<ProfileData> profile;

    bool HasAccounts() const override { return true; }
    std::optional<AccountIdentity> SignedInUser() const override { return user; }
    std::shared_ptr<ProfileData> Profile() const override { return profile; }
    void SetProfile(std::shared_ptr<ProfileData> next) override { profile = std::move(next); }
    std::string InstallationId() const override { return "device-1"; }
    std::string PushRegistrationToken() const override { return "push-1"; }
    std::string SignedInProfileId() override { return profile ? profile->Id() : std::string(); }
    bool SignInViaEmail(const std::string&, const std::string&, OnSignInFinished) override { return false; }
};

// Saves finish within the call, while a read stays open until the test calls onLoaded itself. That
// lets a case look at the requested path before it gives the answer.
class FakeStore : public IRecordStore {
public:
    struct Save {
        std::string path;
        engine::json::Json value;
    };
    std::vector<Save> saves;
    std::vector<std::string> loads;
    OnReadCompleted onLoaded;

    void SaveRecord(const std::string& className, const std::string& id, std::string json, OnWriteCompleted onSaveCompleted) override {
        // Parsed on arrival, so the expectations compare fields and don't depend on key order or
        // spacing in the text.
        saves.push_back({className + "/" + id, engine::json::ParseText(json)});
        if (onSaveCompleted) onSaveCompleted(engine::CompletedTask());
    }
    void LoadRecord(const std::string& className, const std::string& id, OnReadCompleted onLoadCompleted, OnDataChanged) override {
        loads.push_back(className + "/" + id);
        onLoaded = std::move(onLoadCompleted);
    }
};

struct StoredProfileCase {
    const char* name;
    const char* currentEmail; // the profile held before the read
    engine::json::Json stored; // the value at ProfileData/<uid>; null: nothing stored
    const char* keptEmail; // the e-mail address of the profile held after it
    bool sameProfile; // the one held before is still held
    bool saved; // a new profile was stored
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace;
// a failure then shows the case's name and not the bytes of the struct.
void PrintTo(const StoredProfileCase& c, std::ostream* out) { *out << c.name; }

class ProfileWithFakes : public ::testing::Test {
protected:
    testing_app::AppTestRun run;
    FakeSession session;
    FakeStore store;

    void SetUp() override {
        RunService<IAccountSession>::Install(&session);
        RunService<IRecordStore>::Install(&store);
    }
    void TearDown() override {
        // The fakes are members and die after TearDown, so the services must let go of their
        // addresses here.
        RunService<IAccountSession>::Install(nullptr);
        RunService<IRecordStore>::Install(nullptr);
    }
};

class StoredProfile : public ProfileWithFakes, public ::testing::WithParamInterface<StoredProfileCase> {};

} // namespace

TEST_P(StoredProfile, DecidesWhichProfileIsHeldAndWhetherANewOneIsStored) {
    const auto& c = GetParam();
    session.user = AccountIdentity{"uid-7", "ana@example.com"};
    session.profile = std::make_shared<ProfileData>(c.currentEmail);
    // This second owner keeps the old profile alive after a replacement, so a new object can't
    // turn up at the same address and be mistaken for the old one below.
    const auto before = session.profile;
    std::vector<std::shared_ptr<ProfileData>> told;
    ProfileData::OnProfileDataUpdated().AddListener([&](std::shared_ptr<ProfileData> profile) { told.push_back(profile); });
    bool loaded = false;

    ProfileData::Load([&] { loaded = true; });
    // An ASSERT, because without a requested read onLoaded would be empty when it is called next.
    ASSERT_EQ(store.loads, (std::vector<std::string>{"ProfileData/uid-7"})) << "the signed-in account's profile";
    // The task is a temporary that dies at the end of this statement, so the callback has to take
    // what it needs from the pointer before it returns.
    store.onLoaded(std::make_unique<engine::Task<DataSnapshot>>(engine::TaskFromResult(DataSnapshot::FromJson("uid-7", c.stored))).get());

    EXPECT_TRUE(loaded);
    ASSERT_NE(session.profile, nullptr);
    EXPECT_EQ(session.profile->Email(), c.keptEmail);
    EXPECT_EQ(session.profile == before, c.sameProfile);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], session.profile) << "the listeners hear the profile held after the read";
    ASSERT_EQ(store.saves.size(), c.saved ? 1u : 0u);
    if (c.saved) {
        EXPECT_EQ(store.saves[0].path, "ProfileData/uid-7");
        EXPECT_EQ(store.saves[0].value.at("_email"), c.keptEmail);
        EXPECT_EQ(store.saves[0].value.at("MessengerRegistrationToken"), "push-1") << "a save carries this device's push token";
    }
}

INSTANTIATE_TEST_SUITE_P(
    ProfileRecord, StoredProfile,
    ::testing::Values(
        StoredProfileCase{"StoredRecordIsTakenAsANewObject", "", {{"_email", "stored@example.com"}, {"_userName", "Ana"}},
                          "stored@example.com", false, false},
        StoredProfileCase{"NothingStoredAndNoAddressYet", "", nullptr, "ana@example.com", false, true},
        // A registration's own profile (being saved) is kept, whatever the case of its address.
        StoredProfileCase{"NothingStoredForTheRegistrationsOwnProfile", "ANA@Example.com", nullptr, "ANA@Example.com", true, false},
        StoredProfileCase{"NothingStoredAndAnotherAccountsProfile", "bob@example.com", nullptr, "ana@example.com", false, true},
        StoredProfileCase{"AStoredValueThatIsNoRecordIsLeftAlone", "bob@example.com", 5, "bob@example.com", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// session.user stays empty, so Load returns without asking the store, and the id comes from
// InstallationId instead of an account.
TEST_F(ProfileWithFakes, WithNobodySignedInNothingIsReadAndTheRecordIsKeyedByThisDevice) {
    session.profile = std::make_shared<ProfileData>("ana@example.com");
    ProfileData::Load(nullptr);
    EXPECT_TRUE(store.loads.empty());
    EXPECT_EQ(session.profile->Id(), "device-1");
}

// The profile's field updates and wishlist, the saved sign-in's readiness and
// the names of the records' enumerations.

#include <gtest/gtest.h>

#include <string>

#include "app/Records/GenderEnum.h"
#include "app/Records/OrderStatusEnum.h"
#include "app/Records/ProfileData.h"
#include "app/Records/RatingEnum.h"
#include "app/Records/UserData.h"
#include "app/Utilities/Utility.h"
#include "engine/json/Record.h"

namespace {

using Dunmarel::GenderEnum;
using Dunmarel::Assets::Scripts::Utilities::EnumParseError;
using Dunmarel::Assets::Scripts::Utilities::Utility;

// Gives the update test a profile with its fields set, so that an update which wrongly clears one
// has something to lose.
ProfileData FilledProfile() {
    ProfileData profile("ana@example.com");
    // Designated initialisers must follow the order in which the update struct declares its
    // members. A member left out keeps its default, which ApplyUpdate takes as not given.
    profile.ApplyUpdate({.UserName = "Ana",
                         .PhoneNumber = "0812",
                         .Address = "Jl. Merdeka 1",
                         .ProfilePictureUrl = "http://p",
                         .Gender = GenderEnum::Female,
                         .ProvinceId = 6,
                         .CityId = 152,
                         .ProvinceName = "DKI Jakarta",
                         .CityName = "Jakarta Pusat",
                         .PostalCode = "10540",
                         .SubdistrictId = 2096,
                         .SubdistrictName = "Gambir"});
    return profile;
}

TEST(ProfileRecord, AnUpdateReplacesOnlyTheFieldsItGives) {
    ProfileData profile = FilledProfile();
    EXPECT_EQ(profile.Email(), "ana@example.com");
    EXPECT_EQ(profile.Username(), "Ana");
    EXPECT_EQ(profile.PhoneNumber(), "0812");
    EXPECT_EQ(profile.Address(), "Jl. Merdeka 1");
    EXPECT_EQ(profile.ProfilePictureUrl(), "http://p");
    EXPECT_EQ(profile.Gender(), GenderEnum::Female);
    EXPECT_EQ(profile.SubdistrictId, 2096);
    // The whole record as text, so an unwanted change in a stored field without an expectation of
    // its own shows up too.
    const std::string before = engine::json::ToJsonText(profile);

    // Nothing given: empty texts, no gender, ids of -1 or 0 (0 is no id).
    profile.ApplyUpdate({});
    // Had 0 been taken as an id, ProvinceId would drop from 6 to 0 and the two texts would differ.
    profile.ApplyUpdate({.ProvinceId = 0, .CityId = 0, .SubdistrictId = 0});
    EXPECT_EQ(engine::json::ToJsonText(profile), before);

    // CityId goes from 152 to 151 while ProvinceId keeps 6: the update doesn't derive one region
    // field from another, so a caller has to give all those that change.
    profile.ApplyUpdate({.Address = "Jl. Sudirman 2", .Gender = GenderEnum::Male, .CityId = 151});
    EXPECT_EQ(profile.Address(), "Jl. Sudirman 2");
    EXPECT_EQ(profile.Gender(), GenderEnum::Male);
    EXPECT_EQ(profile.CityId, 151);
    EXPECT_EQ(profile.Username(), "Ana");
    EXPECT_EQ(profile.ProvinceId, 6);
    EXPECT_EQ(profile.Email(), "ana@example.com");
}

TEST(ProfileRecord, ANewProfileHasTheDefaults) {
    ProfileData profile;
    EXPECT_EQ(profile.Gender(), GenderEnum::Male);
    EXPECT_EQ(profile.Rating, RatingEnum::NotRated);
    EXPECT_EQ(profile.ProvinceId, 0);
    EXPECT_TRUE(profile.WishlistItemId.empty());
}

// The return value tells what the toggle did: true for added, false for removed.
TEST(ProfileRecord, WishlistToggleAddsAtTheEndAndRemovesTheFirstEntry) {
    ProfileData profile;
    profile.WishlistItemId = {"a", "b"};
    EXPECT_TRUE(profile.ToggleWishlistItem("c"));
    EXPECT_EQ(profile.WishlistItemId, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(profile.ToggleWishlistItem("c"));
    EXPECT_EQ(profile.WishlistItemId, (std::vector<std::string>{"a", "b"}));

    // With a duplicate, one toggle takes out the entry at index 0 and leaves {"b", "a"}, so false
    // doesn't mean that the id is gone from the list.
    profile.WishlistItemId = {"a", "b", "a"};
    EXPECT_FALSE(profile.ToggleWishlistItem("a"));
    EXPECT_EQ(profile.WishlistItemId, (std::vector<std::string>{"b", "a"}));
}

// An empty address, an empty Facebook token and a null Twitter token count as absent, and a
// password alone isn't enough. A Twitter token object counts by being there, even when both its
// texts are empty.
TEST(SavedSignIn, ReadyToLoginWithAnAddressOrASocialToken) {
    struct Case {
        const char* Json;
        bool Ready;
    };
    const Case cases[] = {
        {R"({})", false},
        {R"({"_email":"","_password":[115],"_facebookToken":"","_twitterToken":null})", false},
        {R"({"_email":"ana@example.com"})", true},
        {R"({"_facebookToken":"fb"})", true},
        {R"({"_twitterToken":{"AuthToken":"","AuthSecret":""}})", true},
    };
    for (const auto& c : cases) {
        auto saved = engine::json::FromJsonText<UserData>(c.Json);
        // An empty object still gives a record with defaults. The next line dereferences the
        // pointer, hence the ASSERT.
        ASSERT_NE(saved, nullptr) << c.Json;
        EXPECT_EQ(saved->ReadyToLogin(), c.Ready) << c.Json;
    }
    EXPECT_FALSE(UserData{}.ReadyToLogin());
}

TEST(RecordEnums, EveryValueIsNamedAndParsesWithoutRegardToCase) {
    EXPECT_EQ(Utility::ParseEnum<GenderEnum>("female"), GenderEnum::Female);
    EXPECT_EQ(Utility::ParseEnum<GenderEnum>("MALE"), GenderEnum::Male);
    EXPECT_THROW(Utility::ParseEnum<GenderEnum>("other"), EnumParseError);
    EXPECT_EQ(Utility::ParseEnum<RatingEnum>("notrated"), RatingEnum::NotRated);
    // GetTitleString puts a space before the inner capital, so OnProcess becomes "On Process". The
    // name is dereferenced because NameOfEnumValue can also return nothing.
    EXPECT_EQ(Utility::GetTitleString(*NameOfEnumValue(OrderStatusEnum::OnProcess)), "On Process");
    EXPECT_EQ(Utility::GetTitleString(*NameOfEnumValue(OrderStatusEnum::OnDelivery)), "On Delivery");
    // The bounds are written out by hand: order statuses are checked from 0 to 3, the other two
    // enumerations from 0 to 2. A value added past them needs a higher bound to be covered.
    for (int i = 0; i <= 3; ++i) EXPECT_TRUE(NameOfEnumValue(static_cast<OrderStatusEnum>(i))) << i;
    for (int i = 0; i <= 2; ++i) {
        EXPECT_TRUE(NameOfEnumValue(static_cast<GenderEnum>(i))) << i;
        EXPECT_TRUE(NameOfEnumValue(static_cast<RatingEnum>(i))) << i;
    }
}

} // namespace

// What the first provider's profile reply gives an account: whatever entries
// it lacks, the sign-in goes on with what is there, except without an e-mail
// address, which the shop needs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Managers/SocialMediaManager.h"

namespace {

using Dunmarel::GenderEnum;

// Each reply goes through ReadFacebookProfile alone, with no sign-in or network. A refused reply
// still hands over the id it carries: the case without an address expects "1".
TEST(SocialProfileReply, MissingEntriesAndOtherGendersStillMakeAProfileButNoAddressDoesNot) {
    struct Case {
        const char* name;
        const char* reply;
        bool made;
        std::string userName;
        GenderEnum gender;
        std::string id;
    };
    const std::vector<Case> cases = {
        {"everything", R"({"email":"rina@example.com","name":"Rina Wati","gender":"female","id":"42"})", true, "Rina Wati",
         GenderEnum::Female, "42"},
        {"gender in capitals", R"({"email":"a@b.c","name":"A","gender":"MALE","id":"1"})", true, "A", GenderEnum::Male, "1"},
        {"another gender", R"({"email":"a@b.c","name":"A","gender":"non-binary","id":"1"})", true, "A", GenderEnum::None, "1"},
        {"no gender", R"({"email":"a@b.c","name":"A","id":"1"})", true, "A", GenderEnum::None, "1"},
        {"gender not a text", R"({"email":"a@b.c","name":"A","gender":3,"id":"1"})", true, "A", GenderEnum::None, "1"},
        {"no name", R"({"email":"sari.dewi@example.com","id":"1"})", true, "sari.dewi", GenderEnum::None, "1"},
        {"no id", R"({"email":"a@b.c","name":"A"})", true, "A", GenderEnum::None, ""},
        {"no address", R"({"name":"A","gender":"male","id":"1"})", false, "", GenderEnum::None, "1"},
        {"an empty address", R"({"email":"","name":"A","id":"1"})", false, "", GenderEnum::None, "1"},
        {"an error reply", R"({"error":{"message":"Invalid OAuth access token.","code":190}})", false, "", GenderEnum::None, ""},
        {"not an object", R"([1,2])", false, "", GenderEnum::None, ""},
    };
    for (const Case& c : cases) {
        FacebookProfileReading reading = SocialMediaManager::ReadFacebookProfile(engine::json::Json::parse(c.reply));
        // Stops the test on a mismatch, because the lines below read through Profile, which is
        // empty for a refused reply.
        ASSERT_EQ(reading.Profile.has_value(), c.made) << c.name;
        EXPECT_EQ(reading.Id, c.id) << c.name;
        if (!c.made) {
            // An error reply and a reply that is not an object end in the same refusal as a
            // missing address.
            EXPECT_EQ(reading.Refusal, SocialMediaManager::kNoEmailRefusal) << c.name;
            continue;
        }
        EXPECT_EQ(reading.Profile->UserName, c.userName) << c.name;
        EXPECT_EQ(reading.Profile->Gender, c.gender) << c.name;
        // None of these replies has a picture entry, so the address of the picture stays empty.
        EXPECT_TRUE(reading.Profile->ProfilePictureUrl.empty()) << c.name;
    }
}

} // namespace

/*
 * Checks how the failure of a task becomes a short title for the user. The last failure of the
 * flattened list decides: its code is looked up by name and split into words, and without a code
 * its message is used. The tests build tasks that have already ended, so no frames are needed. One
 * test also walks the table of error names and compares both directions of the lookup.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/Records/AuthErrorEnum.h"
#include "app/Utilities/Utility.h"
#include "engine/tasks/Task.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;
using engine::AggregateFailure;
using engine::Failure;

namespace {

// The task has already faulted when it is returned, and it stays usable after the local source is
// gone. The list may be empty.
engine::Task<> FaultedWith(std::vector<Failure> failures) {
    engine::TaskCompletionSource<> source;
    source.SetFailures(AggregateFailure{std::move(failures)});
    return source.GetTask();
}

struct CodeCase {
    int code;
    const char* title;
};

// Lets GoogleTest print the code of a failing case instead of the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const CodeCase& c) { return out << "code " << c.code; }

class ErrorTitleOfCode : public ::testing::TestWithParam<CodeCase> {};

// The failure also carries a message, which must not show up: a code takes precedence over the
// text.
TEST_P(ErrorTitleOfCode, NamesTheCodeThroughTheAuthenticationErrors) {
    auto task = FaultedWith({Failure::WithCode(GetParam().code, "backend text")});
    EXPECT_EQ(Utility::GetErrorString(task), GetParam().title);
}

// A title is the name of the code split before its capitals: 12 is WrongPassword and gives "Wrong
// Password". A number without a name is split at every character, so 404 gives "4 0 4" and -3
// gives "- 3".
INSTANTIATE_TEST_SUITE_P(Utility, ErrorTitleOfCode,
                         ::testing::Values(CodeCase{12, "Wrong Password"}, CodeCase{61, "Web Storate Unsupported"},
                                           CodeCase{0, "None"}, CodeCase{1, "Failure"},
                                           CodeCase{6, "Account Exists With Different Credentials"},
                                           CodeCase{19, "Network Request Failed"}, CodeCase{67, "Invalid Tenant Id"},
                                           CodeCase{-1, "Unimplemented"}, CodeCase{68, "Missing Client Identifier"},
                                           CodeCase{78, "Email Change Needs Verification"},
                                           // codes the enumeration does not name: their number, split
                                           CodeCase{-3, "- 3"}, CodeCase{79, "7 9"}, CodeCase{404, "4 0 4"}));

TEST(Utility, EveryCodeOfTheClientsHasOneNameThatReadsBackAsTheCode) {
    std::set<std::string_view> names;
    std::set<int> codes;
    for (const auto& entry : firebase::ErrorCodeNames) {
        const int code = static_cast<int>(entry.Code);
        // The second member of the result is false when the value was already in the set, which
        // exposes a duplicate.
        EXPECT_TRUE(codes.insert(code).second) << "listed twice: " << code;
        EXPECT_TRUE(names.insert(entry.Name).second) << "named twice: " << entry.Name;
        EXPECT_EQ(NameOfEnumValue(entry.Code), entry.Name) << code;
        EXPECT_EQ(EnumValueNamed<AuthErrorEnum>(entry.Name), entry.Code) << entry.Name;
    }
    // The codes run without gap from -1 to the last one the accounts client maps.
    for (int code = -1; code <= 78; ++code) EXPECT_TRUE(codes.contains(code)) << code;
    // From -1 to 78 there are 80 values. Since the loop found each of them, a size of 80 also
    // rules out a code outside that range.
    EXPECT_EQ(codes.size(), 80u);
    EXPECT_EQ(std::size(EnumNames<AuthErrorEnum>::Values), codes.size());
    EXPECT_EQ(NameOfEnumValue(AuthErrorEnum::WrongPassword), "WrongPassword");
    // -2 and 79 lie just outside the two ends, where the lookup must return nothing.
    EXPECT_FALSE(NameOfEnumValue(static_cast<AuthErrorEnum>(-2)).has_value());
    EXPECT_FALSE(firebase::NameOfErrorCode(79).has_value());
}

TEST(Utility, ErrorStringIsTheTitleOfTheLastFailureOfTheFlattenedList) {
    // Flattened, this gives 12 and then 14; the outer and inner failures only wrap others and add
    // no entry. With 11 in front, the last code is 14, "User Not Found".
    Failure nested{std::nullopt, "outer", {Failure::WithCode(12, "a"), Failure{std::nullopt, "inner", {Failure::WithCode(14, "b")}}}};
    EXPECT_EQ(Utility::GetErrorString(FaultedWith({Failure::WithCode(11, "first"), nested})), "User Not Found");
    // A failure without a code before the last one does not stop the reading.
    EXPECT_EQ(Utility::GetErrorString(FaultedWith({Failure::Plain("timed out"), Failure::WithCode(8, "x")})),
              "Email Already In Use");
}

TEST(Utility, AFailureWithoutACodeIsTitledByItsMessage) {
    // The last failure decides even though an earlier one has a code: 12 is passed over for the
    // plain message.
    EXPECT_EQ(Utility::GetErrorString(FaultedWith({Failure::WithCode(12, "x"), Failure::Plain("Couldn't connect to server")})),
              "Couldn't connect to server");
    // An empty message would leave an empty title, so a general word takes its place.
    EXPECT_EQ(Utility::GetErrorString(FaultedWith({Failure::Plain("")})), "Failure");
}

// Completed, cancelled and default-constructed tasks give an empty text, and so does a fault with
// an empty list of failures.
TEST(Utility, ATaskThatDidNotFaultHasNoErrorString) {
    EXPECT_EQ(Utility::GetErrorString(engine::CompletedTask()), "");
    EXPECT_EQ(Utility::GetErrorString(engine::TaskFromResult(5)), "");
    EXPECT_EQ(Utility::GetErrorString(engine::Task<>::Canceled()), "");
    EXPECT_EQ(Utility::GetErrorString(engine::Task<>()), "");
    EXPECT_EQ(Utility::GetErrorString(FaultedWith({})), "");

    engine::TaskCompletionSource<std::string> source;
    // A task with a result type is read in the same way once it has faulted.
    source.SetFailure(Failure::WithCode(23, "weak"));
    EXPECT_EQ(Utility::GetErrorString(source.GetTask()), "Weak Password");
}

} // namespace

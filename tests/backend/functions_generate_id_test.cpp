/*
 * Runs the GenerateId endpoint through its own routes and checks the ids, the order of the reply
 * and the refusals. The fixture builds an accounts service on a temporary directory and a
 * hand-moved clock, plugs it into the context as token verifier and signs up one caller. Tests
 * then build FunctionsService objects on that same context, so what persists between two of them
 * goes through the shared data directory. Requests travel as signed HTTP requests, and the number
 * behind the type name is compared with the clock, with earlier ids and with a second backend.
 */
#include <algorithm>
#include <set>
#include <vector>

#include "backend/accounts/AccountsService.h"
#include "backend/functions/FunctionsService.h"
#include "tests/backend/accounts_test_support.h"

namespace backend::testing {
namespace {

using functions::FunctionsService;

class GenerateIdTest : public ::testing::Test {
protected:
    // The order matters: the data directory is set before the accounts service is built from the
    // context, and the verifier is set before a test builds a FunctionsService from it. The
    // verifier is a raw pointer into accounts_, so the fixture has to outlive those services; they
    // are locals of the test bodies and are destroyed first.
    GenerateIdTest() {
        context_.dataDir = dir_.Path();
        accounts_ = std::make_unique<accounts::AccountsService>(context_, clock_, FastHashing());
        context_.verifier = accounts_.get();
        caller_ = SignUp(*accounts_, "ani@example.com");
    }

    // Puts the caller's token in a Bearer header. The other arguments vary the query and the
    // method, so a refusal can be tested without the sign-in being its cause.
    HttpRequest SignedRequest(std::map<std::string, std::string> query, const std::string& method = "GET") const {
        return Request(method, "/functions/GenerateId", std::move(query), "",
                       {{"authorization", "Bearer " + caller_.idToken}});
    }
    // Uses EXPECT rather than ASSERT because a fatal assertion needs a function returning void.
    // After a wrong status the body is still parsed.
    nlohmann::json Generate(FunctionsService& service, const std::string& type) {
        HttpResponse reply = testing::Call(service, SignedRequest({{"text", type}}));
        EXPECT_EQ(reply.status, 200) << reply.body;
        return Json(reply);
    }

    TempDir dir_;
    ServiceContext context_;
    ManualClock clock_;
    std::unique_ptr<accounts::AccountsService> accounts_;
    SignedUp caller_;
};

// The digits after the type name.
std::string DigitsOf(const nlohmann::json& reply, const std::string& type) {
    // With type "Cart" the id "Cart123" gives "123". The prefix check is not fatal, so an id
    // shorter than the type would make substr throw.
    std::string id = reply["Id"];
    EXPECT_EQ(id.rfind(type, 0), 0u) << id;
    return id.substr(type.size());
}

TEST_F(GenerateIdTest, ReplyHasIdAndCreatedOnInThatOrder) {
    FunctionsService service(context_, clock_);
    HttpResponse reply = testing::Call(service, SignedRequest({{"text", "Cart"}}));
    ASSERT_EQ(reply.status, 200);
    // The order is checked on the raw text because nlohmann::json sorts object keys by default:
    // once parsed, CreatedOn would come before Id whatever the reply said.
    EXPECT_EQ(reply.body.find("{\"Id\":\"Cart"), 0u) << reply.body;
    nlohmann::json body = Json(reply);
    EXPECT_EQ(body["CreatedOn"].get<std::int64_t>(), clock_());
    std::string digits = DigitsOf(body, "Cart");
    EXPECT_EQ(digits.size(), 16u);
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
}

TEST_F(GenerateIdTest, IdsKeepIncreasingAcrossRestartsEvenWhenTheClockStepsBack) {
    std::vector<std::string> ids;
    {
        // The inner block ends the first service before the second one starts on the same data
        // directory, which is how the test plays a restart.
        FunctionsService service(context_, clock_);
        for (int i = 0; i < 50; ++i) ids.push_back(Generate(service, i % 2 ? "Cart" : "OrderData")["Id"]);
    }
    clock_.AdvanceSeconds(-3600); // the machine's clock was set back between runs
    {
        FunctionsService service(context_, clock_);
        for (int i = 0; i < 50; ++i) ids.push_back(Generate(service, i % 2 ? "Cart" : "OrderData")["Id"]);
    }
    // One sequence for every type: the digits alone rise with every call, and
    // within a type the ids sort as text in the order they were made.
    std::vector<long long> numbers;
    std::vector<std::string> carts;
    for (const std::string& id : ids) {
        // Type names hold no digits, so the first digit starts the number. stoll would throw on an
        // id without one.
        size_t digits = id.find_first_of("0123456789");
        numbers.push_back(std::stoll(id.substr(digits)));
        if (id.rfind("Cart", 0) == 0) carts.push_back(id);
    }
    // With greater_equal, adjacent_find looks for a pair whose left number is not smaller than the
    // right one. Finding none proves a strict rise, also between the 50th id and the 51st, where
    // the clock went back an hour.
    EXPECT_TRUE(std::adjacent_find(numbers.begin(), numbers.end(), std::greater_equal<>()) == numbers.end());
    EXPECT_TRUE(std::is_sorted(carts.begin(), carts.end()));
    // is_sorted accepts equal neighbours, so duplicates need this second check. In a sorted list
    // equal ids would stand side by side.
    EXPECT_EQ(std::adjacent_find(carts.begin(), carts.end()), carts.end());
}

TEST_F(GenerateIdTest, IdsFollowTheClockWhenItMovesOn) {
    FunctionsService service(context_, clock_);
    std::string first = DigitsOf(Generate(service, "Cart"), "Cart");
    clock_.AdvanceSeconds(10);
    std::string later = DigitsOf(Generate(service, "Cart"), "Cart");
    // The number is on the scale of the clock value times 1000. After a move forward it must leave
    // the old sequence and land above the new time, by at most one step.
    EXPECT_GT(std::stoll(later), clock_() * 1000);
    EXPECT_LE(std::stoll(later), clock_() * 1000 + functions::IdCounter::kMaxStep);
    // This compares text, not numbers. It agrees with numeric order because both have the same
    // count of digits.
    EXPECT_LT(first, later);
}

TEST_F(GenerateIdTest, TheNextIdCannotBeForetold) {
    // Two backends on the same clock, and one id after another in a burst:
    // a step of one, or the same sequence twice, would let an account claim
    // the ids that others are about to get.
    TempDir otherDir;
    // The copy keeps the verifier, so both backends accept the same caller's token. Just the data
    // directory differs, which keeps their counters apart.
    ServiceContext other = context_;
    other.dataDir = otherDir.Path();
    FunctionsService service(context_, clock_);
    FunctionsService twin(other, clock_);
    std::vector<long long> mine, theirs;
    for (int i = 0; i < 20; ++i) {
        mine.push_back(std::stoll(DigitsOf(Generate(service, "OrderData"), "OrderData")));
        theirs.push_back(std::stoll(DigitsOf(Generate(twin, "OrderData"), "OrderData")));
    }
    EXPECT_NE(mine, theirs);
    std::vector<long long> steps;
    // Twenty ids give nineteen steps. The clock stands still during the loop, so the steps come
    // from the counter and not from passing time.
    for (std::size_t i = 1; i < mine.size(); ++i) steps.push_back(mine[i] - mine[i - 1]);
    EXPECT_GT(*std::max_element(steps.begin(), steps.end()), 1);
    // A fixed step larger than one would pass the check above but is as easy to predict, hence the
    // demand for at least two different steps.
    EXPECT_GT(std::set<long long>(steps.begin(), steps.end()).size(), 1u);
    EXPECT_LE(*std::max_element(steps.begin(), steps.end()), functions::IdCounter::kMaxStep);
    EXPECT_GE(*std::min_element(steps.begin(), steps.end()), 1);
}

TEST_F(GenerateIdTest, OnlySignedInCallersGetIds) {
    FunctionsService service(context_, clock_);
    struct Case {
        const char* name;
        std::map<std::string, std::string> headers;
    };
    std::string forged = caller_.idToken;
    // Changes one character and keeps the length. The condition picks a replacement that differs
    // from what stands there, so the token is altered even if it already had an 'A' in that place.
    forged[forged.size() - 3] = forged[forged.size() - 3] == 'A' ? 'B' : 'A';
    const Case cases[] = {
        {"no token", {}},
        {"another scheme", {{"authorization", "Basic " + caller_.idToken}}},
        {"a bare token", {{"authorization", caller_.idToken}}},
        {"a forged token", {{"authorization", "Bearer " + forged}}},
        {"the scheme alone", {{"authorization", "Bearer "}}},
    };
    for (const Case& c : cases) {
        HttpResponse reply = testing::Call(service, Request("GET", "/functions/GenerateId", {{"text", "Cart"}}, "", c.headers));
        EXPECT_EQ(reply.status, 401) << c.name;
        EXPECT_TRUE(Json(reply)["error"]["message"].is_string()) << c.name;
    }
    // The header that earns a 200 in the other tests must fail once the clock has passed the
    // token's lifetime.
    clock_.AdvanceSeconds(3601);
    EXPECT_EQ(testing::Call(service, SignedRequest({{"text", "Cart"}})).status, 401) << "an expired token";
}

TEST_F(GenerateIdTest, BadCallsAreRefused) {
    FunctionsService service(context_, clock_);
    struct Case {
        const char* name;
        HttpRequest request;
        int status;
    };
    // These requests carry a valid token unless noted by their status, so the refusal comes from
    // the input. "Cart2" followed by 5 would read the same as "Cart" followed by 25, which is why
    // digits are refused. The unknown function is unsigned and still gets 404, from the service's
    // own route.
    const Case cases[] = {
        {"no text", SignedRequest({}), 400},
        {"empty text", SignedRequest({{"text", ""}}), 400},
        {"digits would blur the number", SignedRequest({{"text", "Cart2"}}), 400},
        {"punctuation", SignedRequest({{"text", "a/b"}}), 400},
        {"too long", SignedRequest({{"text", std::string(65, 'a')}}), 400},
        {"wrong method", SignedRequest({{"text", "Cart"}}, "POST"), 405},
        {"unknown function", Request("GET", "/functions/Nope", {{"text", "Cart"}}), 404},
    };
    for (const Case& c : cases) {
        HttpResponse reply = testing::Call(service, c.request);
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_TRUE(Json(reply)["error"]["message"].is_string()) << c.name;
    }
    // Route matching looks at neither token nor text, so this bare request is taken. Without the
    // slash after "functions" the path belongs to no route of the service.
    EXPECT_TRUE(TakesRequest(service, Request("GET", "/functions/GenerateId")));
    EXPECT_FALSE(TakesRequest(service, Request("GET", "/functionsGenerateId")));
}

} // namespace
} // namespace backend::testing

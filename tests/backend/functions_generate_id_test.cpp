#include <algorithm>
#include <vector>

#include "backend/functions/FunctionsService.h"
#include "tests/backend/accounts_test_support.h"

namespace backend::testing {
namespace {

using functions::FunctionsService;

class GenerateIdTest : public ::testing::Test {
protected:
    GenerateIdTest() { context_.dataDir = dir_.path(); }

    nlohmann::json Generate(FunctionsService& service, const std::string& type) {
        HttpResponse reply = service.Handle(Request("GET", "/functions/GenerateId", {{"text", type}}));
        EXPECT_EQ(reply.status, 200) << reply.body;
        return Json(reply);
    }

    TempDataDir dir_;
    ServiceContext context_;
    ManualClock clock_;
};

// The digits after the type name.
std::string DigitsOf(const nlohmann::json& reply, const std::string& type) {
    std::string id = reply["Id"];
    EXPECT_EQ(id.rfind(type, 0), 0u) << id;
    return id.substr(type.size());
}

TEST_F(GenerateIdTest, ReplyHasIdAndCreatedOnInThatOrder) {
    FunctionsService service(context_, clock_);
    HttpResponse reply = service.Handle(Request("GET", "/functions/GenerateId", {{"text", "Cart"}}));
    ASSERT_EQ(reply.status, 200);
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
        size_t digits = id.find_first_of("0123456789");
        numbers.push_back(std::stoll(id.substr(digits)));
        if (id.rfind("Cart", 0) == 0) carts.push_back(id);
    }
    EXPECT_TRUE(std::adjacent_find(numbers.begin(), numbers.end(), std::greater_equal<>()) == numbers.end());
    EXPECT_TRUE(std::is_sorted(carts.begin(), carts.end()));
    EXPECT_EQ(std::adjacent_find(carts.begin(), carts.end()), carts.end());
}

TEST_F(GenerateIdTest, IdsFollowTheClockWhenItMovesOn) {
    FunctionsService service(context_, clock_);
    std::string first = DigitsOf(Generate(service, "Cart"), "Cart");
    clock_.AdvanceSeconds(10);
    std::string later = DigitsOf(Generate(service, "Cart"), "Cart");
    EXPECT_EQ(std::stoll(later), clock_() * 1000);
    EXPECT_LT(first, later);
}

TEST_F(GenerateIdTest, BadCallsAreRefused) {
    FunctionsService service(context_, clock_);
    struct Case {
        const char* name;
        HttpRequest request;
        int status;
    };
    const Case cases[] = {
        {"no text", Request("GET", "/functions/GenerateId"), 400},
        {"empty text", Request("GET", "/functions/GenerateId", {{"text", ""}}), 400},
        {"digits would blur the number", Request("GET", "/functions/GenerateId", {{"text", "Cart2"}}), 400},
        {"punctuation", Request("GET", "/functions/GenerateId", {{"text", "a/b"}}), 400},
        {"too long", Request("GET", "/functions/GenerateId", {{"text", std::string(65, 'a')}}), 400},
        {"wrong method", Request("POST", "/functions/GenerateId", {{"text", "Cart"}}), 405},
        {"unknown function", Request("GET", "/functions/Nope", {{"text", "Cart"}}), 404},
    };
    for (const Case& c : cases) {
        HttpResponse reply = service.Handle(c.request);
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_TRUE(Json(reply)["error"]["message"].is_string()) << c.name;
    }
    EXPECT_TRUE(service.Matches(Request("GET", "/functions/GenerateId")));
    EXPECT_FALSE(service.Matches(Request("GET", "/functionsGenerateId")));
}

} // namespace
} // namespace backend::testing

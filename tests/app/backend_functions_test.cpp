// The cloud-function client and the collections' new ids, against the local
// backend's "GenerateId".

#include <gtest/gtest.h>

#include <optional>

#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/FirebaseFunctionsManager.h"
#include "app/Records/FunctionData.h"
#include "backend_fixture.h"
#include "engine/json/Record.h"

using testing_app::BackendTestRun;

namespace {

// Every test gets its own BackendTestRun, so accounts and ids made in one test are absent from the
// next. Execute turns the callback style of ExecuteFunction into a plain call that hands back the
// reply.
class FunctionsTest : public ::testing::Test {
protected:
    BackendTestRun run;
    FirebaseFunctionsManager& Functions() { return *FirebaseFunctionsManager::Instance(); }

    // The reply arrives only while frames are pumped, so the check straight after the call proves
    // that the callback is not run from inside ExecuteFunction. The callback writes into the local
    // variable, which is why the method pumps before it returns.
    platform::HttpResponse Execute(const std::string& function, const std::string& parameter) {
        std::optional<platform::HttpResponse> reply;
        Functions().ExecuteFunction(function, parameter, [&](const platform::HttpResponse& r) { reply = r; });
        EXPECT_FALSE(reply) << "the call returns before the request is done";
        EXPECT_TRUE(run.PumpUntil([&] { return reply.has_value(); }));
        // If the time limit passes, the expectation above has already failed the test, and a
        // default response keeps the caller from reading an empty optional.
        return reply.value_or(platform::HttpResponse{});
    }
};

} // namespace

TEST_F(FunctionsTest, GenerateIdForAnOrderAsksTheFunctionWithTheTypeName) {
    run.SignUp("orders@example.com");
    auto reply = Execute("GenerateId", "text=OrderData");
    // The logged address is the configured base, the function name, a question mark and then the
    // parameter as given.
    EXPECT_TRUE(run.Log().Contains("[FirebaseFunctionsManager] " + run.Config().FunctionsUrl + "/GenerateId?text=OrderData"));
    ASSERT_TRUE(reply.IsSuccess()) << reply.Status << " " << reply.Error;
    auto id = engine::json::FromJsonText<FunctionData>(reply.Body);
    ASSERT_NE(id, nullptr);
    // rfind with start position 0 can match only at the very beginning, so a result of 0 means
    // "starts with OrderData".
    EXPECT_EQ(id->Id.rfind("OrderData", 0), 0u) << id->Id;
    EXPECT_TRUE(ComputeSortKey(id->Id).Key.has_value());
    EXPECT_GT(id->CreatedOn, 1.6e12);
}

TEST_F(FunctionsTest, SignedOutCallersGetNoIdAndHearTheRefusal) {
    auto reply = Execute("GenerateId", "text=OrderData");
    // A refusal is still an answer: the status comes from the server, while NetworkFailed is kept
    // for calls that got no answer.
    EXPECT_FALSE(reply.NetworkFailed());
    EXPECT_EQ(reply.Status, 401);
}

TEST_F(FunctionsTest, AnEmptyParameterStillEndsTheAddressWithAQuestionMark) {
    run.SignUp("empty@example.com");
    auto reply = Execute("GenerateId", "");
    EXPECT_TRUE(run.Log().Contains("[FirebaseFunctionsManager] " + run.Config().FunctionsUrl + "/GenerateId?"));
    // The function refuses a call without type name; the callback hears it all the same.
    EXPECT_FALSE(reply.NetworkFailed());
    EXPECT_GE(reply.Status, 400);
}

TEST_F(FunctionsTest, AFunctionThatCannotBeReachedEndsWithTheNetworkError) {
    // The setting is replaced after start-up and still takes effect, so the address is read for
    // each call. It ends with a slash here, yet the expected log line has only one slash before
    // GenerateId.
    Functions().Settings.FunctionsUrl = "http://127.0.0.1:1/functions/";
    auto reply = Execute("GenerateId", "text=Cart");
    EXPECT_TRUE(run.Log().Contains("[FirebaseFunctionsManager] http://127.0.0.1:1/functions/GenerateId?text=Cart"));
    EXPECT_TRUE(reply.NetworkFailed());
    // Without an answer there is no HTTP status, and 0 marks that case.
    EXPECT_EQ(reply.Status, 0);
}

TEST_F(FunctionsTest, ACollectionAsksForAnIdOfItsRecordType) {
    run.SignUp("carts@example.com");
    run.InitializeDatabaseManager();
    std::optional<std::string> body;
    FirebaseDatabaseManager::CartItemDatabase().GenerateId([&](const std::string& text) { body = text; });
    ASSERT_TRUE(run.PumpUntil([&] { return body.has_value(); }));
    // The type name "Cart" is supplied by the collection, not by the caller, and exactly one
    // request must go out.
    EXPECT_EQ(testing_app::LinesMentioning(run.Log(), "/GenerateId?text=Cart"), 1u);
    auto first = engine::json::FromJsonText<FunctionData>(*body);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Id.rfind("Cart", 0), 0u);
    // Without this reset the next PumpUntil would end at once on the first answer, and both ids
    // would be the same.
    body.reset();
    FirebaseDatabaseManager::CartItemDatabase().GenerateId([&](const std::string& text) { body = text; });
    ASSERT_TRUE(run.PumpUntil([&] { return body.has_value(); }));
    auto second = engine::json::FromJsonText<FunctionData>(*body);
    ASSERT_NE(second, nullptr);
    EXPECT_GT(*ComputeSortKey(second->Id).Key, *ComputeSortKey(first->Id).Key) << "ids made later sort later";
}

/*
 * Runs the functions client against a local backend: first a call without an account, then
 * signed-in calls, an unknown name, and calls after the server has stopped. CallRaw completes with
 * whatever HTTP status came back, while Call turns a bad status into an error code, so both are
 * tried on the same name. The order matters: sign-up must come before the signed-in calls, and
 * nothing can be answered after Stop.
 */
#include <gtest/gtest.h>

#include "firebase/FirebaseError.h"
#include "firebase/auth/AuthClient.h"
#include "firebase/functions/FunctionsClient.h"
#include "tests/firebase/FirebaseTestRun.h"

using firebase::functions::FunctionsClient;
using namespace firebasetest;

namespace {

TEST(FunctionsAgainstBackend, GenerateIdAnswersSignedInCallersWithANewIdAndTheTime) {
    LocalBackend server;
    SceneRun run;
    firebase::auth::AuthClient auth(server.Config(), run.Scene, "");
    FunctionsClient anonymous(server.Config(), run.Scene);
    auto refused = run.Await(anonymous.CallRaw("GenerateId", "text=OrderData"));
    ASSERT_TRUE(refused.IsCompletedSuccessfully());
    // The refusal is read from Status, because a raw call that got an answer is not a fault.
    EXPECT_EQ(refused.Result().Status, 401);
    ASSERT_TRUE(run.Await(auth.SignUp("ids@example.com", "secret1")).IsCompletedSuccessfully());

    FunctionsClient functions(server.Config(), run.Scene, &auth);
    EXPECT_EQ(functions.Url("GenerateId", "text=OrderData"), server.Url() + "/functions/GenerateId?text=OrderData");
    EXPECT_EQ(functions.Url("GenerateId", ""), server.Url() + "/functions/GenerateId?");

    auto first = run.Await(functions.Call("GenerateId", "text=OrderData"));
    auto second = run.Await(functions.Call("GenerateId", "text=OrderData"));
    ASSERT_TRUE(first.IsCompletedSuccessfully()) << MessageOf(first);
    auto reply = engine::json::Json::parse(first.Result());
    ASSERT_TRUE(reply["Id"].is_string());
    // rfind with position 0 can match only at the start, so 0 means the id begins with the text
    // sent.
    EXPECT_EQ(reply["Id"].get<std::string>().rfind("OrderData", 0), 0u);
    EXPECT_TRUE(reply["CreatedOn"].is_number());
    EXPECT_NE(first.Result(), second.Result());

    auto unknown = run.Await(functions.Call("NoSuchFunction", ""));
    EXPECT_EQ(CodeOf(unknown), static_cast<int>(firebase::ErrorCode::Failure));
    auto raw = run.Await(functions.CallRaw("NoSuchFunction", ""));
    ASSERT_TRUE(raw.IsCompletedSuccessfully());
    EXPECT_EQ(raw.Result().Status, 404);

    server.Stop();
    // Without a server there is no status to hand back, so here CallRaw faults just as Call does.
    EXPECT_EQ(CodeOf(run.Await(functions.Call("GenerateId", "text=Cart"))),
              static_cast<int>(firebase::ErrorCode::NetworkRequestFailed));
    EXPECT_EQ(CodeOf(run.Await(functions.CallRaw("GenerateId", "text=Cart"))),
              static_cast<int>(firebase::ErrorCode::NetworkRequestFailed));
}

} // namespace

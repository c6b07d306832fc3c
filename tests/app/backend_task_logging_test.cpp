// The shared classification of finished backend tasks: which lines each
// outcome writes and what it answers. Real tasks of the accounts client
// against the local backend, and tasks finished by hand for the shapes a
// backend does not readily give (nested failures, a failure without code).

#include <gtest/gtest.h>

#include "app/Managers/FirebaseManager.h"
#include "app/Managers/FirebaseServices.h"
#include "backend_fixture.h"
#include "firebase/auth/AuthClient.h"

using testing_app::BackendTestRun;

namespace {

// Keeps only the texts, so a whole list can be compared at once; that pins the number and order of
// the lines as well as their wording.
std::vector<std::string> Texts(const std::vector<engine::MemoryLogSink::Line>& lines) {
    std::vector<std::string> out;
    for (auto& line : lines) out.push_back(line.Text);
    return out;
}

class TaskLogging : public ::testing::Test {
protected:
    BackendTestRun run;
    // TakeNew hands over the lines written since the last call, so calling it here drops those of
    // the start-up.
    void SetUp() override { run.Log().TakeNew(); }
};

} // namespace

TEST_F(TaskLogging, ACompletedSignInWritesOneLineAndAnswersTrue) {
    run.SignUp("logging@example.com");
    auto signIn = FirebaseServices::Auth().SignInWithPassword("logging@example.com", "secret-pass-1");
    ASSERT_TRUE(run.PumpUntil([&] { return signIn.IsCompleted(); }));
    // Empties the log again after the sign-in, so that the comparison sees only what
    // LogTaskCompletion writes.
    run.Log().TakeNew();
    EXPECT_TRUE(FirebaseManager::LogTaskCompletion(signIn, "Sign-in"));
    EXPECT_EQ(Texts(run.Log().TakeNew()), std::vector<std::string>{"[FirebaseManager] Sign-in completed"});
}

TEST_F(TaskLogging, AFailedSignInNamesItsCodeThroughTheAuthenticationErrors) {
    run.SignUp("wrong@example.com");
    auto signIn = FirebaseServices::Auth().SignInWithPassword("wrong@example.com", "not-the-password");
    ASSERT_TRUE(run.PumpUntil([&] { return signIn.IsCompleted(); }));
    ASSERT_TRUE(signIn.IsFaulted());
    run.Log().TakeNew();
    EXPECT_FALSE(FirebaseManager::LogTaskCompletion(signIn, "Sign-in"));
    auto lines = Texts(run.Log().TakeNew());
    // A failure gives a heading line plus one line for its single inner failure; the size is
    // asserted first because both lines are then read by index.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[FirebaseManager] Sign-in encounted an error.");
    // Only the start is compared, as the rest is the message that came with the failure.
    EXPECT_EQ(lines[1].rfind("[FirebaseManager] AuthError.WrongPassword: ", 0), 0u) << lines[1];
}

// Needs no backend: each task is finished by hand through its completion source, and the app run
// serves only for its log. Only a successful task answers true, so all five cases here expect
// false.
TEST(TaskLoggingOutcomes, EachOutcomeWritesItsLines) {
    testing_app::AppTestRun run;
    engine::TaskCompletionSource<> canceled, nested, empty, uncoded, pending;
    canceled.SetCanceled();
    engine::AggregateFailure twoInner;
    // One failure without a code that wraps two others. The expected lines name codes 14 and 19
    // but not "aggregate", so nested failures are flattened and only the innermost ones are
    // logged.
    twoInner.Inner.push_back(
        engine::Failure{std::nullopt, "aggregate", {engine::Failure::WithCode(14, "EMAIL_NOT_FOUND"), engine::Failure::WithCode(19, "timed out")}});
    nested.SetFailures(twoInner);
    // A failure with an empty inner list still writes the heading, with no line after it.
    empty.SetFailures(engine::AggregateFailure{});
    uncoded.SetFailure(engine::Failure::Plain("disk full"));
    struct Case {
        const char* name;
        engine::Task<> task;
        std::vector<std::string> lines;
    } cases[] = {
        {"canceled", canceled.GetTask(), {"[FirebaseManager] Load canceled."}},
        {"two inner failures",
         nested.GetTask(),
         {"[FirebaseManager] Load encounted an error.", "[FirebaseManager] AuthError.UserNotFound: BackendFailure (code 14): EMAIL_NOT_FOUND",
          "[FirebaseManager] AuthError.NetworkRequestFailed: BackendFailure (code 19): timed out"}},
        {"no inner failure", empty.GetTask(), {"[FirebaseManager] Load encounted an error."}},
        {"no code",
         uncoded.GetTask(),
         {"[FirebaseManager] Load encounted an error.", "[FirebaseManager] AuthError.(no code): BackendFailure: disk full"}},
        {"still running", pending.GetTask(), {}},
    };
    // TakeNew runs once in each round, so every case is compared with its own lines alone. The
    // running task expects an empty list: asking too early writes nothing.
    for (auto& c : cases) {
        EXPECT_FALSE(FirebaseManager::LogTaskCompletion(c.task, "Load")) << c.name;
        EXPECT_EQ(Texts(run.Log().TakeNew()), c.lines) << c.name;
    }
}

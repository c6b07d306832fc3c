/*
 * Uploads, reads and downloads through the storage client against a local backend, then checks
 * which error codes prepared replies from a loopback server lead to. The fixture signs up an
 * account before each test, and the tests store objects under its Uid, since the backend refuses
 * an upload under another prefix. The storage client holds a pointer to the auth client, so
 * signing out affects the calls that follow.
 */
#include <gtest/gtest.h>

#include "firebase/FirebaseError.h"
#include "firebase/auth/AuthClient.h"
#include "firebase/storage/StorageClient.h"
#include "tests/firebase/FirebaseTestRun.h"
#include "tests/platform/LoopbackServer.h"

using firebase::ErrorCode;
using firebase::auth::AuthClient;
using firebase::storage::StorageClient;
using namespace firebasetest;

namespace {

int Code(ErrorCode code) { return static_cast<int>(code); }

// The length comes from the view, so zero bytes inside a std::string are kept; a plain literal
// would end at its first one.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The order of construction matters: the SceneRun base comes first because the members use Scene,
// then Server, whose Config both clients take, then Auth, which Storage points to. Destruction
// runs the other way, so Storage goes before Auth.
class StorageAgainstBackend : public ::testing::Test, protected SceneRun {
protected:
    LocalBackend Server;
    AuthClient Auth{Server.Config(), Scene, ""};
    StorageClient Storage{Server.Config(), Scene, &Auth};

    void SetUp() override { ASSERT_TRUE(Await(Auth.SignUp("pic@example.com", "secret1")).IsCompletedSuccessfully()); }
    // Needs a signed-in user, since the result of CurrentUser is dereferenced; build paths before
    // signing out.
    std::string Uid() const { return Auth.CurrentUser()->Uid; }
};

TEST_F(StorageAgainstBackend, UploadGivesTheMetadataAndTheBytesComeBack) {
    const std::string path = Uid() + "/profile_picture.png";
    auto uploaded = Await(Storage.Upload(path, Bytes("hello"), "image/png"));
    ASSERT_TRUE(uploaded.IsCompletedSuccessfully()) << MessageOf(uploaded);
    const auto& meta = uploaded.Result();
    EXPECT_EQ(meta.Path(), path);
    EXPECT_EQ(meta.Size, 5);
    EXPECT_EQ(meta.Md5Hash, "XUFAKrxLKna5cZ2REBfFkg=="); // base64 of the MD5 of "hello"
    EXPECT_EQ(meta.ContentType, "image/png");
    EXPECT_FALSE(meta.FirstDownloadToken().empty());

    auto read = Await(Storage.GetMetadata(path));
    ASSERT_TRUE(read.IsCompletedSuccessfully()) << MessageOf(read);
    EXPECT_EQ(read.Result().Md5Hash, meta.Md5Hash);

    // The explicit length of 10 is needed because the ninth byte is zero; without it the string
    // would stop after 8 bytes and the test would miss how zeros are carried.
    std::string binary("\x89PNG\r\n\x1a\n\0\xff", 10);
    ASSERT_TRUE(Await(Storage.Upload(path, Bytes(binary), "image/png")).IsCompletedSuccessfully());
    auto bytes = Await(Storage.Download(path));
    ASSERT_TRUE(bytes.IsCompletedSuccessfully()) << MessageOf(bytes);
    // The second upload went to the same path, so this also shows that it replaced "hello".
    EXPECT_EQ(bytes.Result(), Bytes(binary));

    // The download address needs no account.
    auto url = Await(Storage.GetDownloadUrl(path));
    ASSERT_TRUE(url.IsCompletedSuccessfully()) << MessageOf(url);
    EXPECT_NE(url.Result().find("alt=media&token="), std::string::npos);
    auto plain = Await(Http.Send(platform::HttpRequest::Get(url.Result())));
    ASSERT_TRUE(plain.IsCompletedSuccessfully());
    EXPECT_EQ(plain.Result().Status, 200);
    EXPECT_EQ(plain.Result().Body, binary);
}

TEST_F(StorageAgainstBackend, RefusalsAndMissingObjectsCarryTheirCodes) {
    EXPECT_EQ(CodeOf(Await(Storage.Upload("someone-else/x.png", Bytes("x")))), Code(ErrorCode::OperationNotAllowed));
    auto missing = Await(Storage.GetMetadata(Uid() + "/none.png"));
    EXPECT_EQ(CodeOf(missing), Code(ErrorCode::Failure));
    // The fault's message must carry the server's own words, because Failure alone does not tell a
    // missing object from other errors.
    EXPECT_NE(MessageOf(missing).find("Not Found"), std::string::npos) << MessageOf(missing);
    const std::string own = Uid() + "/a.png";
    ASSERT_TRUE(Await(Storage.Upload(own, Bytes("a"))).IsCompletedSuccessfully());
    // The object exists and belongs to this account, so the sign-out is the one thing that makes
    // the download fail.
    Auth.SignOut();
    EXPECT_EQ(CodeOf(Await(Storage.Download(own))), Code(ErrorCode::OperationNotAllowed));
}

TEST(StorageBadServers, GarbageSilenceAndBadTokensFaultWithTheirCodes) {
    struct Case {
        const char* name;
        // An empty reply marks the case in which the server writes nothing and waits for the
        // client to hang up.
        std::string reply;
        ErrorCode code;
    };
    const Case cases[] = {
        {"garbage", loopback::Reply(200, "not metadata", "text/plain"), ErrorCode::Failure},
        {"no name", loopback::Reply(200, R"({"size":"3"})", "application/json"), ErrorCode::Failure},
        {"500", loopback::Reply(500, "", "text/plain"), ErrorCode::Failure},
        {"401 without a token", loopback::Reply(401, R"({"error":{"code":401,"message":"x"}})", "application/json"),
         ErrorCode::NoSignedInUser},
        {"never answers", "", ErrorCode::NetworkRequestFailed},
    };
    // Each case gets its own server and client, so the first recorded request is that case's
    // upload.
    for (const auto& c : cases) {
        loopback::Server server([&](const loopback::ReceivedRequest&, loopback::Connection& connection) {
            if (c.reply.empty()) connection.WaitForClientClose();
            else connection.Write(c.reply);
        });
        SceneRun run;
        firebase::FirebaseConfig config;
        config.StorageUrl = server.Url("/v0");
        config.StorageBucket = "b";
        // Ends the silent case after about a second, when the client gives up and reports a
        // network failure.
        config.RequestTimeoutSeconds = 1;
        StorageClient storage(config, run.Scene, nullptr);
        auto task = run.Await(storage.Upload("u/x.png", Bytes("x")));
        EXPECT_EQ(CodeOf(task), Code(c.code)) << c.name << ": " << MessageOf(task);
        auto requests = server.Requests();
        ASSERT_FALSE(requests.empty());
        // The slash in the object name becomes %2F, so "u/x.png" stays one value. The second "b"
        // in the path is the bucket set above.
        EXPECT_EQ(requests[0].Target, "/v0/b/b/o?name=u%2Fx.png");
    }
}

} // namespace

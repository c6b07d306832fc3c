// The file-store service against the local backend's file store: the
// picture cache folder, uploads into the customer's folder, metadata and
// download addresses, and the failures that must still end the caller's wait.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "app/Managers/FirebaseStorageManager.h"
#include "app/Utilities/Const.h"
#include "backend_fixture.h"
#include "platform/http/HttpClient.h"

using testing_app::BackendTestRun;

namespace {

// Each test starts with a fresh server folder and an initialized storage service, but with nobody
// signed in; tests that need a customer folder call SignUp themselves.
class StorageTest : public ::testing::Test {
protected:
    BackendTestRun run;
    FirebaseStorageManager* storage = nullptr;
    void SetUp() override {
        storage = run.App().Scene().Root().CreateChild("FirebaseStorageManager")->AddComponent<FirebaseStorageManager>();
        storage->Initialize();
    }
    // Binary mode keeps line-end bytes from being converted on platforms that do so. The stream is
    // a temporary that closes at the end of its statement, so the file is complete before its path
    // is returned.
    std::string WriteLocalFile(const std::string& name, const std::string& bytes) {
        auto path = run.Folder() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Waits for the upload's callback and returns the finished task, failed or not. If the
    // callback never comes, the expectation fails and a canceled task is returned, which no caller
    // can mistake for a success.
    engine::Task<FirebaseStorageManager::Metadata> Upload(const std::string& fileName, const std::string& path) {
        std::optional<engine::Task<FirebaseStorageManager::Metadata>> done;
        storage->UploadFile(fileName, path, [&](const engine::Task<FirebaseStorageManager::Metadata>& task) { done = task; });
        EXPECT_TRUE(run.PumpUntil([&] { return done.has_value(); }));
        return done.value_or(engine::Task<FirebaseStorageManager::Metadata>::Canceled());
    }
};

} // namespace

TEST_F(StorageTest, InitializeCreatesThePictureCacheFolderAndReportsReady) {
    EXPECT_TRUE(std::filesystem::is_directory(Const::StoragePath()));
    EXPECT_TRUE(storage->IsInitialized());
}

TEST_F(StorageTest, AnUploadStoresTheBytesUnderTheCustomersFolderAsNamed) {
    const std::string uid = run.SignUp("picture@example.com");
    // The length is given because a string built from the bare literal would end at the zero byte,
    // after 22 bytes. The zero and the bytes above 0x7f would show up any text conversion on the
    // way.
    const std::string bytes = std::string("\xff\xd8\xff\xe0 not really a jpg \x00\x01", 23);
    auto upload = Upload("profile_picture.png", WriteLocalFile("photo.jpg", bytes));
    ASSERT_TRUE(upload.IsCompletedSuccessfully());
    // The stored name comes from the first argument, not from the local file: photo.jpg ends up as
    // profile_picture.png below the user id.
    EXPECT_EQ(upload.Result().Path(), uid + "/profile_picture.png");
    EXPECT_EQ(upload.Result().Size, static_cast<std::int64_t>(bytes.size()));

    auto metadata = storage->GetMetaData(uid + "/profile_picture.png");
    ASSERT_TRUE(run.PumpUntil([&] { return metadata.IsCompleted(); }));
    ASSERT_TRUE(metadata.IsCompletedSuccessfully());
    EXPECT_EQ(metadata.Result().Md5Hash, upload.Result().Md5Hash);
    // Rules out that the comparison above passed only because both hashes were empty.
    EXPECT_FALSE(metadata.Result().Md5Hash.empty());

    std::optional<std::string> address;
    storage->GetUrl(uid + "/profile_picture.png", [&](const std::string& url) { address = url; });
    ASSERT_TRUE(run.PumpUntil([&] { return address.has_value(); }));
    std::optional<platform::HttpResponse> download;
    // The request carries nothing but the address, so the address alone must be enough to fetch
    // the file.
    platform::HttpClient::ForScene(run.App().Scene()).Start(platform::HttpRequest::Get(*address),
                                                              [&](const platform::HttpResponse& r) { download = r; });
    ASSERT_TRUE(run.PumpUntil([&] { return download.has_value(); }));
    EXPECT_TRUE(download->IsSuccess());
    EXPECT_EQ(download->Body, bytes) << "the bytes are stored unconverted";
}

TEST_F(StorageTest, AnUploadThatCannotStartStillEndsTheCallersWait) {
    // Nobody signed in: no user folder.
    auto signedOut = Upload("profile_picture.png", WriteLocalFile("a.png", "abc"));
    // The task must be known to be faulted before its failure is read in the next check.
    ASSERT_TRUE(signedOut.IsFaulted());
    EXPECT_EQ(signedOut.Exception()->Flatten().at(0).Code, 24); // NoSignedInUser
    EXPECT_EQ(testing_app::LinesMentioning(run.Log(), "[FirebaseStorageManager] No Signed In User"), 1u);
    // A local file that is not there.
    run.SignUp("nofile@example.com");
    // The customer is signed in by now, so the failure comes from the absent local file and not
    // from the check for a user.
    auto missing = Upload("profile_picture.png", (run.Folder() / "missing.png").string());
    ASSERT_TRUE(missing.IsFaulted());
}

TEST_F(StorageTest, AFailedAddressRequestCallsNothing) {
    run.SignUp("nourl@example.com");
    bool called = false;
    storage->GetUrl("nobody/none.png", [&](const std::string&) { called = true; });
    run.Seconds(1.0);
    // Since the callback must stay silent, the log line serves as the sign that the request has
    // ended. Checking the flag earlier would prove nothing, because the request could still be
    // running.
    EXPECT_TRUE(run.PumpUntil([&] {
        return testing_app::LinesMentioning(run.Log(), "No download address for nobody/none.png") > 0;
    }));
    EXPECT_FALSE(called);
}

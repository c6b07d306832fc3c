// The file-store service against the local backend's file store: the
// picture cache folder, uploads into the customer's folder, metadata and
// download addresses, what is refused before it is sent, and the failures
// that must still end the caller's wait.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "app/Managers/FirebaseStorageManager.h"
#include "app/Utilities/Const.h"
#include "backend/seed/GarmentPicture.h"
#include "backend_fixture.h"
#include "platform/http/HttpClient.h"

using testing_app::BackendTestRun;

namespace {

// Reads the exception only when the task faulted, so a finished or cancelled task gives an empty
// text. Used to explain a failed assertion with the first message of the flattened exception.
std::string Why(const engine::Task<FirebaseStorageManager::Metadata>& task) {
    return task.IsFaulted() ? task.Exception()->Flatten().at(0).Message : std::string();
}

// Runs each test against its own backend run. The component lives in that run's scene, so the
// storage pointer is valid only as long as run is.
class StorageTest : public ::testing::Test {
protected:
    BackendTestRun run;
    FirebaseStorageManager* storage = nullptr;
    void SetUp() override {
        storage = run.App().Scene().Root().CreateChild("FirebaseStorageManager")->AddComponent<FirebaseStorageManager>();
        // Called by hand, with no frames run afterwards: the first test checks the folder and the
        // ready flag straight away, so both must be there when this returns.
        storage->Initialize();
    }
    std::string WriteLocalFile(const std::string& name, const std::string& bytes) {
        auto path = run.Folder() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Turns the callback into a plain return value: the callback stores the finished task in done,
    // and the run is pumped until it is there. An upload that never reports therefore fails here.
    engine::Task<FirebaseStorageManager::Metadata> Upload(const std::string& fileName, const std::string& path) {
        std::optional<engine::Task<FirebaseStorageManager::Metadata>> done;
        storage->UploadFile(fileName, path, [&](const engine::Task<FirebaseStorageManager::Metadata>& task) { done = task; });
        EXPECT_TRUE(run.PumpUntil([&] { return done.has_value(); }));
        // A timed-out wait only records a failure and goes on, so done may still be empty here;
        // the cancelled task gives the caller something to inspect.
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
    const std::string bytes = backend::seed::DrawGarmentJpeg(backend::seed::GarmentShape::Dress, {200, 40, 90},
                                                             backend::seed::FabricPattern::Dots);
    // The local name, the target name and the content disagree on purpose: the stored name must
    // come from the first argument and the content type from the bytes.
    auto upload = Upload("profile_picture.png", WriteLocalFile("photo.JPEG", bytes));
    ASSERT_TRUE(upload.IsCompletedSuccessfully()) << Why(upload);
    EXPECT_EQ(upload.Result().Path(), uid + "/profile_picture.png");
    EXPECT_EQ(upload.Result().Size, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(upload.Result().ContentType, "image/jpeg") << "the name says PNG, the bytes are a JPEG";

    // Takes the whole path with the user id, while UploadFile gets the bare file name and adds the
    // customer's folder itself.
    auto metadata = storage->GetMetaData(uid + "/profile_picture.png");
    ASSERT_TRUE(run.PumpUntil([&] { return metadata.IsCompleted(); }));
    ASSERT_TRUE(metadata.IsCompletedSuccessfully());
    EXPECT_EQ(metadata.Result().Md5Hash, upload.Result().Md5Hash);
    // Without this, two empty hashes would also pass the comparison above.
    EXPECT_FALSE(metadata.Result().Md5Hash.empty());

    std::optional<std::string> address;
    storage->GetUrl(uid + "/profile_picture.png", [&](const std::string& url) { address = url; });
    ASSERT_TRUE(run.PumpUntil([&] { return address.has_value(); }));
    std::optional<platform::HttpResponse> download;
    // Fetches the address with a plain GET outside the storage service, so the address alone must
    // be enough to download the picture.
    platform::HttpClient::ForScene(run.App().Scene()).Start(platform::HttpRequest::Get(*address),
                                                              [&](const platform::HttpResponse& r) { download = r; });
    ASSERT_TRUE(run.PumpUntil([&] { return download.has_value(); }));
    EXPECT_TRUE(download->IsSuccess());
    EXPECT_EQ(download->Body, bytes) << "the bytes are stored unconverted";
}

TEST_F(StorageTest, WhatIsNotAPictureOrTooLargeIsRefusedBeforeItIsSent) {
    const std::string uid = run.SignUp("refused@example.com");
    const std::string jpeg = backend::seed::DrawGarmentJpeg(backend::seed::GarmentShape::Shirt, {20, 60, 160},
                                                            backend::seed::FabricPattern::Checks);
    const std::string tooLarge = WriteLocalFile("huge.jpg", jpeg);
    // Growing a real JPEG leaves the size as the only reason to refuse it, and one byte more than
    // the limit is the smallest size that must fail.
    std::filesystem::resize_file(tooLarge, FirebaseStorageManager::kMaxUploadBytes + 1);
    const std::string atLimit = WriteLocalFile("at-limit.jpg", jpeg);
    std::filesystem::resize_file(atLimit, FirebaseStorageManager::kMaxUploadBytes); // a JPEG with trailing bytes still decodes
    struct Case {
        std::string name, path, message;
    };
    // The 40-byte cut keeps the start of a JPEG and the PNG row is nothing but a signature, so a
    // check of the first bytes alone would let both through.
    const Case refused[] = {
        {"a text named .jpg", WriteLocalFile("notes.jpg", "just some words, no picture"), FirebaseStorageManager::kNotAPicture},
        {"a JPEG cut short", WriteLocalFile("cut.jpg", jpeg.substr(0, 40)), FirebaseStorageManager::kNotAPicture},
        {"a PNG signature alone", WriteLocalFile("sig.png", "\x89PNG\r\n\x1a\n"), FirebaseStorageManager::kNotAPicture},
        {"an empty file", WriteLocalFile("empty.jpg", ""), FirebaseStorageManager::kNotAPicture},
        {"one byte over the limit", tooLarge, FirebaseStorageManager::kTooLarge},
        {"a folder", run.Folder().string(), "it is a folder"},
    };
    for (const auto& c : refused) {
        auto upload = Upload("profile_picture.png", c.path);
        ASSERT_TRUE(upload.IsFaulted()) << c.name;
        // Searches for the message as a part of the text, since the folder row gives only a
        // fragment of it.
        EXPECT_NE(upload.Exception()->Flatten().at(0).Message.find(c.message), std::string::npos)
            << c.name << ": " << upload.Exception()->Flatten().at(0).Message;
    }
    // Every case used the same target name, so this one query covers them all.
    auto stored = storage->GetMetaData(uid + "/profile_picture.png");
    ASSERT_TRUE(run.PumpUntil([&] { return stored.IsCompleted(); }));
    EXPECT_TRUE(stored.IsFaulted()) << "nothing reached the store";

    // The limit itself is still allowed, and the refusals before it must not block a later upload
    // under the same name.
    auto accepted = Upload("profile_picture.png", atLimit);
    EXPECT_TRUE(accepted.IsCompletedSuccessfully()) << Why(accepted);
}

TEST_F(StorageTest, AnUploadThatCannotStartStillEndsTheCallersWait) {
    // Nobody signed in: no user folder.
    auto signedOut = Upload("profile_picture.png", WriteLocalFile("a.png", "abc"));
    ASSERT_TRUE(signedOut.IsFaulted());
    // The file holds "abc", which is no picture, yet the sign-in failure is the one reported: the
    // user is checked before the content.
    EXPECT_EQ(signedOut.Exception()->Flatten().at(0).Code, 24); // NoSignedInUser
    EXPECT_EQ(testing_app::LinesMentioning(run.Log(), "[FirebaseStorageManager] No Signed In User"), 1u);
    // A local file that is not there.
    run.SignUp("nofile@example.com");
    // A customer is signed in by now, so the absent file is what makes this fail.
    auto missing = Upload("profile_picture.png", (run.Folder() / "missing.png").string());
    ASSERT_TRUE(missing.IsFaulted());
}

TEST_F(StorageTest, AFailedAddressRequestCallsNothing) {
    run.SignUp("nourl@example.com");
    bool called = false;
    storage->GetUrl("nobody/none.png", [&](const std::string&) { called = true; });
    run.Seconds(1.0);
    // The log line marks the point where the failure has been handled. Checking called before it
    // would pass merely because no answer had come yet.
    EXPECT_TRUE(run.PumpUntil([&] {
        return testing_app::LinesMentioning(run.Log(), "No download address for nobody/none.png") > 0;
    }));
    EXPECT_FALSE(called);
}

TEST_F(StorageTest, AFailedAddressRequestTellsTheCallerWhoAsksToHearIt) {
    const std::string uid = run.SignUp("nourl-told@example.com");
    std::optional<std::string> why;
    bool got = false;
    // Only one of the two callbacks may run: the reason arrives through the third argument and the
    // address callback stays silent.
    storage->GetUrl(uid + "/none.png", [&](const std::string&) { got = true; }, [&](const std::string& reason) { why = reason; });
    ASSERT_TRUE(run.PumpUntil([&] { return why.has_value(); }));
    EXPECT_FALSE(got);
    EXPECT_FALSE(why->empty());
}

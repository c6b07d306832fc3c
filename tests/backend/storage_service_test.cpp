#include <fstream>
#include <iterator>

#include "backend/storage/Md5.h"
#include "backend/storage/Multipart.h"
#include "backend/storage/StorageService.h"
#include "tests/backend/accounts_test_support.h"

namespace backend::testing {
namespace {

using storage::StorageService;

constexpr const char* kObjects = "/v0/b/dunmarel-local.appspot.com/o";

class StorageTest : public ::testing::Test {
protected:
    StorageTest() {
        context_.dataDir = dir_.Path();
        accounts_ = std::make_unique<accounts::AccountsService>(context_, clock_, FastHashing());
        context_.verifier = accounts_.get();
        storage_ = std::make_unique<StorageService>(context_, clock_);
        ani_ = SignUp(*accounts_, "ani@example.com");
        budi_ = SignUp(*accounts_, "budi@example.com");
    }

    static std::map<std::string, std::string> Auth(const SignedUp& user) {
        return {{"authorization", "Firebase " + user.idToken}};
    }

    // The object's address with its name encoded as clients send it.
    static std::string ObjectPath(const std::string& name) { return std::string(kObjects) + "/" + encoding::PercentEncode(name); }

    HttpRequest ObjectRequest(const std::string& method, const std::string& name, std::map<std::string, std::string> query = {},
                              std::map<std::string, std::string> headers = {}) {
        HttpRequest request = Request(method, std::string(kObjects) + "/" + name, query, "", std::move(headers));
        request.rawTarget = ObjectPath(name) + request.rawTarget.substr(request.path.size());
        return request;
    }

    HttpResponse Upload(const std::string& name, const std::string& bytes, const SignedUp* user,
                        const std::string& type = "image/png") {
        std::map<std::string, std::string> headers = {{"content-type", type}};
        if (user) headers["authorization"] = "Firebase " + user->idToken;
        return Call(*storage_, Request("POST", kObjects, {{"name", name}, {"uploadType", "media"}}, bytes, headers));
    }

    TempDir dir_;
    ServiceContext context_;
    ManualClock clock_;
    std::unique_ptr<accounts::AccountsService> accounts_;
    std::unique_ptr<StorageService> storage_;
    SignedUp ani_, budi_;
};

TEST(Md5Test, KnownDigests) {
    // RFC 1321's examples, then lengths around the padding boundaries.
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'q'), "c932e1b1a97de537d13e0dddd96da42b"},
        {std::string(56, 'q'), "266ea7b18061f04ebe140d63ce648567"},
        {std::string(63, 'q'), "7b7cb022759a9f373ef24bf92c05204f"},
        {std::string(64, 'q'), "40bfc24c764552cb38083a62855664aa"},
        {std::string(65, 'q'), "4f8d62f3cf50e436dfe277c67b321fbc"},
        {std::string(119, 'q'), "4e20e3261348598d351ffb929cec1624"},
        {std::string(120, 'q'), "c976bc0861b17fcb68af3c74b7e12f7a"},
        {std::string(1000, 'q'), "eeff376d3cdf0eed91c5ffbd964dfc6d"},
    };
    for (const auto& [text, digest] : cases) {
        EXPECT_EQ(encoding::ToHex(storage::Md5(text)), digest) << text.size() << " bytes";
    }
}

TEST_F(StorageTest, UploadIntoOwnFolderThenReadMetadataAndBytes) {
    std::string bytes = "\x89PNG fake picture bytes";
    HttpResponse uploaded = Upload(ani_.uid + "/profile_picture.png", bytes, &ani_);
    ASSERT_EQ(uploaded.status, 200) << uploaded.body;
    nlohmann::json metadata = Json(uploaded);
    EXPECT_EQ(metadata["name"], ani_.uid + "/profile_picture.png");
    EXPECT_EQ(metadata["bucket"], "dunmarel-local.appspot.com");
    EXPECT_EQ(metadata["size"], std::to_string(bytes.size()));
    EXPECT_EQ(metadata["contentType"], "image/png");
    EXPECT_EQ(metadata["md5Hash"], encoding::Base64(storage::Md5(bytes)));
    EXPECT_EQ(metadata["timeCreated"], "2025-06-15T15:06:40.000Z");
    EXPECT_EQ(metadata["updated"], metadata["timeCreated"]);
    std::string token = metadata["downloadTokens"];
    EXPECT_EQ(token.size(), 36u);

    HttpResponse read = Call(*storage_, ObjectRequest("GET", ani_.uid + "/profile_picture.png", {}, Auth(ani_)));
    ASSERT_EQ(read.status, 200) << read.body;
    EXPECT_EQ(Json(read), metadata);

    HttpResponse download =
        Call(*storage_, ObjectRequest("GET", ani_.uid + "/profile_picture.png", {{"alt", "media"}}, Auth(ani_)));
    ASSERT_EQ(download.status, 200);
    EXPECT_EQ(download.body, bytes);
    EXPECT_EQ(download.contentType, "image/png");

    // The download token alone opens it, as a download address does.
    HttpResponse byToken = Call(*storage_, 
        ObjectRequest("GET", ani_.uid + "/profile_picture.png", {{"alt", "media"}, {"token", token}}));
    ASSERT_EQ(byToken.status, 200);
    EXPECT_EQ(byToken.body, bytes);
}

TEST_F(StorageTest, DownloadsAreNeverRunAndOnlyPicturesAreShownInPlace) {
    struct Case {
        const char* type;
        bool attachment;
    };
    const Case cases[] = {
        {"image/png", false},
        {"IMAGE/JPEG; name=x", false},
        {"text/html", true},
        {"image/svg+xml", true},
        {"Image/SVG+XML ; charset=utf-8", true},
        {"application/octet-stream", true},
        {"image/", true},
        {"", true},
    };
    for (const Case& c : cases) {
        const std::string name = ani_.uid + "/file";
        ASSERT_EQ(Upload(name, "<script>alert(1)</script>", &ani_, c.type).status, 200) << c.type;
        HttpResponse download = Call(*storage_, ObjectRequest("GET", name, {{"alt", "media"}}, Auth(ani_)));
        ASSERT_EQ(download.status, 200) << c.type;
        std::map<std::string, std::string> headers(download.headers.begin(), download.headers.end());
        EXPECT_EQ(headers["X-Content-Type-Options"], "nosniff") << c.type;
        EXPECT_NE(headers["Content-Security-Policy"].find("default-src 'none'"), std::string::npos) << c.type;
        EXPECT_NE(headers["Content-Security-Policy"].find("sandbox"), std::string::npos) << c.type;
        EXPECT_EQ(headers.count("Content-Disposition") == 1 && headers["Content-Disposition"] == "attachment",
                  c.attachment)
            << c.type;
    }
    // Metadata is JSON of the store's own making and needs none of this.
    HttpResponse metadata = Call(*storage_, ObjectRequest("GET", ani_.uid + "/file", {}, Auth(ani_)));
    EXPECT_TRUE(metadata.headers.empty());
}

TEST_F(StorageTest, AccessRules) {
    ASSERT_EQ(Upload(ani_.uid + "/private.txt", "mine", &ani_, "text/plain").status, 200);
    storage_->PutObject("ShopItemData/Item001/icon.jpg", "jpeg bytes", "image/jpeg");

    struct Case {
        const char* name;
        HttpResponse reply;
        int status;
    };
    const Case cases[] = {
        {"upload into another user's folder", Upload(ani_.uid + "/x.png", "b", &budi_), 403},
        {"upload signed out", Upload(ani_.uid + "/x.png", "b", nullptr), 403},
        {"upload into the catalogue", Upload("ShopItemData/Item001/icon.jpg", "b", &ani_), 403},
        {"upload as the bare folder name", Upload(ani_.uid, "b", &ani_), 403},
        {"metadata of another user's file", Call(*storage_, ObjectRequest("GET", ani_.uid + "/private.txt", {}, Auth(budi_))), 403},
        {"bytes signed out", Call(*storage_, ObjectRequest("GET", ani_.uid + "/private.txt", {{"alt", "media"}})), 403},
        {"bytes with a wrong download token",
         Call(*storage_, ObjectRequest("GET", ani_.uid + "/private.txt", {{"alt", "media"}, {"token", "nope"}})), 403},
        {"catalogue metadata signed out", Call(*storage_, ObjectRequest("GET", "ShopItemData/Item001/icon.jpg")), 200},
        {"catalogue bytes signed out",
         Call(*storage_, ObjectRequest("GET", "ShopItemData/Item001/icon.jpg", {{"alt", "media"}})), 200},
        {"missing catalogue picture", Call(*storage_, ObjectRequest("GET", "ShopItemData/Item999/icon.jpg")), 404},
        {"missing own file", Call(*storage_, ObjectRequest("GET", ani_.uid + "/none.png", {}, Auth(ani_))), 404},
        {"a token this backend did not sign",
         Call(*storage_, ObjectRequest("GET", "ShopItemData/Item001/icon.jpg", {}, {{"authorization", "Firebase x.y.z"}})), 401},
        {"an unknown scheme",
         Call(*storage_, ObjectRequest("GET", "ShopItemData/Item001/icon.jpg", {}, {{"authorization", "Basic abc"}})), 401},
        {"the bearer form", Call(*storage_, ObjectRequest("GET", ani_.uid + "/private.txt", {},
                                                            {{"authorization", "Bearer " + ani_.idToken}})), 200},
        {"another bucket", Call(*storage_, Request("GET", "/v0/b/other.appspot.com/o/ShopItemData%2FItem001%2Ficon.jpg")), 404},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.reply.status, c.status) << c.name << ": " << c.reply.body;
    }
    EXPECT_EQ(ErrorMessage(cases[0].reply), "Permission denied.");
    EXPECT_EQ(Json(cases[9].reply)["error"]["message"], "Not Found.  Could not get object");
}

TEST_F(StorageTest, ACustomersUploadOverTheLimitIsRefusedAsTheRulesRefuseIt) {
    EXPECT_EQ(storage_->MaxUploadBytes(), 10u << 20) << "the default limit";
    context_.settings["maxUploadBytes"] = 1000;
    storage_ = std::make_unique<StorageService>(context_, clock_);

    EXPECT_EQ(Upload(ani_.uid + "/at-limit.png", std::string(1000, 'p'), &ani_).status, 200);
    HttpResponse over = Upload(ani_.uid + "/over.png", std::string(1001, 'p'), &ani_);
    EXPECT_EQ(over.status, 403);
    EXPECT_EQ(ErrorMessage(over), "Permission denied.");
    EXPECT_EQ(Call(*storage_, ObjectRequest("GET", ani_.uid + "/over.png", {}, Auth(ani_))).status, 404) << "nothing was stored";
    // The multipart form is measured by its file, not by its body.
    std::string boundary = "b0undary";
    std::string body = "--" + boundary + "\r\nContent-Type: application/json\r\n\r\n{\"name\":\"" + ani_.uid +
                       "/multi.png\"}\r\n--" + boundary + "\r\nContent-Type: image/png\r\n\r\n" + std::string(1001, 'p') +
                       "\r\n--" + boundary + "--\r\n";
    HttpResponse multipart = Call(*storage_, Request("POST", kObjects, {{"uploadType", "multipart"}}, body,
                                                     {{"content-type", "multipart/related; boundary=" + boundary},
                                                      {"authorization", "Firebase " + ani_.idToken}}));
    EXPECT_EQ(multipart.status, 403) << multipart.body;
    EXPECT_EQ(Upload(budi_.uid + "/small.png", "p", &ani_).status, 403) << "and never into another customer's folder";
    // The shop's own pictures are not the customers' uploads.
    EXPECT_NO_THROW(storage_->PutObject("ShopItemData/Big/icon.jpg", std::string(5000, 'j'), "image/jpeg"));

    for (const nlohmann::json& wrong : {nlohmann::json(0), nlohmann::json(-5), nlohmann::json("10MB"), nlohmann::json(1.5)}) {
        context_.settings["maxUploadBytes"] = wrong;
        EXPECT_THROW(StorageService(context_, clock_), std::invalid_argument) << wrong.dump();
    }
}

TEST_F(StorageTest, ExpiredTokensAreRefused) {
    clock_.AdvanceSeconds(3600);
    EXPECT_EQ(Upload(ani_.uid + "/late.png", "b", &ani_).status, 401);
}

TEST_F(StorageTest, NamesThatLeaveTheirFolderAreRefused) {
    const std::string uid = ani_.uid;
    const std::string names[] = {
        "../" + uid + "/x",     uid + "/../" + budi_.uid + "/x", uid + "/..",   "/" + uid + "/x",
        uid + "//x",            uid + "/./x",                    uid + "/a\\b", uid + "/a" + std::string(1, '\0') + "b",
        uid + "/line\nbreak",   uid + "/" + std::string(1024, 'n'), "",         uid + "/",
    };
    for (const std::string& name : names) {
        HttpResponse viaQuery = Upload(name, "b", &ani_);
        EXPECT_EQ(viaQuery.status, 400) << "upload of " << name.substr(0, 40);
        HttpResponse viaPath = Call(*storage_, ObjectRequest("GET", name, {{"alt", "media"}}, Auth(ani_)));
        if (!name.empty()) {
            EXPECT_EQ(viaPath.status, 400) << "read of " << name.substr(0, 40);
        }
    }
    // Escapes decode before the check: %2E%2E is "..".
    HttpRequest encoded = Request("GET", std::string(kObjects) + "/x");
    encoded.rawTarget = std::string(kObjects) + "/" + uid + "%2F%2E%2E%2F" + budi_.uid + "%2Fx?alt=media";
    EXPECT_EQ(Call(*storage_, encoded).status, 400);
    encoded.rawTarget = std::string(kObjects) + "/" + uid + "%2Fbad%zzescape";
    EXPECT_EQ(Call(*storage_, encoded).status, 400);

    // Exactly 1024 bytes is still a name.
    std::string longest = uid + "/" + std::string(1024 - uid.size() - 1, 'n');
    EXPECT_EQ(Upload(longest, "b", &ani_).status, 200);
}

TEST_F(StorageTest, FilesOnDiskHaveNamesTheServerMade) {
    ASSERT_EQ(Upload(ani_.uid + "/profile_picture.png", "picture", &ani_).status, 200);
    ASSERT_EQ(Upload(ani_.uid + "/profile_picture.png", "picture, second version", &ani_).status, 200);
    std::vector<std::string> stored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.Path())) {
        EXPECT_EQ(entry.path().filename().string().find("profile_picture"), std::string::npos) << entry.path();
        if (entry.path().parent_path().filename() == "files") stored.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(stored.size(), 1u); // the replaced version's file is gone
    EXPECT_EQ(stored[0].find_first_not_of("0123456789abcdef"), std::string::npos) << stored[0];
    std::ifstream in(dir_.Path() / "files" / stored[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "picture, second version");
}

TEST_F(StorageTest, ReplacingAnObjectKeepsItsDownloadToken) {
    std::string first = Json(Upload(ani_.uid + "/a.png", "one", &ani_))["downloadTokens"];
    nlohmann::json second = Json(Upload(ani_.uid + "/a.png", "two", &ani_));
    EXPECT_EQ(second["downloadTokens"], first);
    EXPECT_EQ(second["md5Hash"], encoding::Base64(storage::Md5("two")));
}

TEST_F(StorageTest, ObjectsSurviveARestart) {
    std::string token = Json(Upload(ani_.uid + "/keep.png", "kept bytes", &ani_))["downloadTokens"];
    storage_.reset();
    storage_ = std::make_unique<StorageService>(context_, clock_);
    HttpResponse read = Call(*storage_, ObjectRequest("GET", ani_.uid + "/keep.png", {{"alt", "media"}, {"token", token}}));
    ASSERT_EQ(read.status, 200);
    EXPECT_EQ(read.body, "kept bytes");
}

TEST_F(StorageTest, MultipartAndPathUploads) {
    std::string name = ani_.uid + "/multi.jpg";
    std::string body = "--B1\r\nContent-Type: application/json; charset=utf-8\r\n\r\n" +
                       nlohmann::json{{"name", name}, {"contentType", "image/jpeg"}, {"metadata", {{"k", "v"}}}}.dump() +
                       "\r\n--B1\r\nContent-Type: image/jpeg\r\n\r\nJPEG\r\nBYTES\r\n--B1--";
    HttpResponse multipart = Call(*storage_, Request("POST", kObjects, {}, body,
                                                      {{"content-type", "multipart/related; boundary=B1"},
                                                       {"x-goog-upload-protocol", "multipart"},
                                                       {"authorization", "Firebase " + ani_.idToken}}));
    ASSERT_EQ(multipart.status, 200) << multipart.body;
    nlohmann::json metadata = Json(multipart);
    EXPECT_EQ(metadata["name"], name);
    EXPECT_EQ(metadata["contentType"], "image/jpeg");
    EXPECT_EQ(metadata["size"], "11");
    EXPECT_EQ(metadata["metadata"]["k"], "v");

    HttpRequest byPath = ObjectRequest("POST", ani_.uid + "/raw.bin", {}, {{"authorization", "Bearer " + ani_.idToken}});
    byPath.body = "raw";
    HttpResponse raw = Call(*storage_, byPath);
    ASSERT_EQ(raw.status, 200) << raw.body;
    EXPECT_EQ(Json(raw)["contentType"], "application/octet-stream");

    HttpResponse broken = Call(*storage_, Request("POST", kObjects, {{"name", name}}, "--B1\r\nno end",
                                                   {{"content-type", "multipart/related; boundary=B1"},
                                                    {"authorization", "Firebase " + ani_.idToken}}));
    EXPECT_EQ(broken.status, 400);
    HttpResponse resumable = Call(*storage_, Request("POST", kObjects, {{"name", name}}, "",
                                                      {{"x-goog-upload-protocol", "resumable"},
                                                       {"authorization", "Firebase " + ani_.idToken}}));
    EXPECT_EQ(resumable.status, 400);
}

TEST_F(StorageTest, DeleteOwnObjects) {
    ASSERT_EQ(Upload(ani_.uid + "/gone.png", "b", &ani_).status, 200);
    EXPECT_EQ(Call(*storage_, ObjectRequest("DELETE", ani_.uid + "/gone.png", {}, Auth(budi_))).status, 403);
    EXPECT_EQ(Call(*storage_, ObjectRequest("DELETE", ani_.uid + "/gone.png", {}, Auth(ani_))).status, 204);
    EXPECT_EQ(Call(*storage_, ObjectRequest("GET", ani_.uid + "/gone.png", {}, Auth(ani_))).status, 404);
    EXPECT_EQ(Call(*storage_, ObjectRequest("DELETE", ani_.uid + "/gone.png", {}, Auth(ani_))).status, 404);
}

TEST(MultipartTest, RefusesBodiesOfTheWrongShape) {
    const std::pair<std::string, std::string> cases[] = {
        {"text/plain", "--B\r\n\r\n{}\r\n--B\r\n\r\nx\r\n--B--"},
        {"multipart/related", "--B\r\n\r\n{}\r\n--B\r\n\r\nx\r\n--B--"},
        {"multipart/related; boundary=B", "--B\r\n\r\nnot json\r\n--B\r\n\r\nx\r\n--B--"},
        {"multipart/related; boundary=B", "--B\r\n\r\n{}\r\n--B--"},
        {"multipart/related; boundary=B", "--B\r\nno blank line\r\n--B\r\n\r\nx\r\n--B--"},
        {"multipart/related; boundary=B", ""},
    };
    for (const auto& [type, body] : cases) {
        EXPECT_FALSE(storage::ParseMultipartRelated(type, body)) << type << " | " << body;
    }
    auto quoted = storage::ParseMultipartRelated("multipart/related; boundary=\"q q\"",
                                                 "--q q\r\n\r\n{}\r\n--q q\r\nContent-Type: a/b\r\n\r\nxy\r\n--q q--");
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->bytes, "xy");
    EXPECT_EQ(quoted->contentType, "a/b");
}

} // namespace
} // namespace backend::testing

/*
 * Exercises the storage service in-process: requests are built as plain structs, passed to it
 * through Call, and the replies compared by status, headers and JSON body. The fixture wires an
 * accounts service and a storage service to one context, one hand-moved clock and one temporary
 * directory, and signs up two users whose ID tokens authorise the requests. Tests first store
 * objects, by Upload as a user or by PutObject without one, then read, list, patch or delete them
 * and check the access rules. The listing and resumable fixtures extend the base one with seeded
 * objects and with helpers that keep a session going over several requests. The MD5 and multipart
 * tests need no fixture and call those functions directly.
 */
#include <fstream>
#include <iterator>

#include "backend/common/SqliteFile.h"
#include "backend/storage/Md5.h"
#include "backend/storage/Multipart.h"
#include "backend/storage/StorageService.h"
#include "tests/backend/accounts_test_support.h"

namespace backend::testing {
namespace {

using storage::StorageService;

// Address of the bucket's object collection. Uploads and listings go to it directly; a single
// object is this address, a slash and the encoded name.
constexpr const char* kObjects = "/v0/b/dunmarel-local.appspot.com/o";

// Gives each test its own services, users and data directory, so no object stored by one test is
// visible to another.
class StorageTest : public ::testing::Test {
protected:
    // The order matters. The data directory is set before either service is built from the
    // context, and the accounts service must exist before it can be put in as verifier, which is
    // how the storage service recognises the ID tokens that SignUp returns.
    StorageTest() {
        context_.dataDir = dir_.Path();
        accounts_ = std::make_unique<accounts::AccountsService>(context_, clock_, FastHashing());
        context_.verifier = accounts_.get();
        storage_ = std::make_unique<StorageService>(context_, clock_);
        ani_ = SignUp(*accounts_, "ani@example.com");
        budi_ = SignUp(*accounts_, "budi@example.com");
    }

    // Headers for a request made as this user, with the "Firebase" scheme; the service takes
    // "Bearer" with the same token too.
    static std::map<std::string, std::string> Auth(const SignedUp& user) {
        return {{"authorization", "Firebase " + user.idToken}};
    }

    // The object's address with its name encoded as clients send it.
    static std::string ObjectPath(const std::string& name) { return std::string(kObjects) + "/" + encoding::PercentEncode(name); }

    // Request is given the unencoded name, so path stays readable. The path part of rawTarget is
    // then swapped for the encoded form: cutting at path.size() keeps whatever follows the path,
    // which is the query. A slash inside a name has to travel as %2F, since a plain one would look
    // like a further path segment.
    HttpRequest ObjectRequest(const std::string& method, const std::string& name, std::map<std::string, std::string> query = {},
                              std::map<std::string, std::string> headers = {}) {
        HttpRequest request = Request(method, std::string(kObjects) + "/" + name, query, "", std::move(headers));
        request.rawTarget = ObjectPath(name) + request.rawTarget.substr(request.path.size());
        return request;
    }

    // Simple media upload: the name goes in the query, the bytes are the whole body and the
    // content type is a header. A null user leaves the authorization header out, which is how the
    // tests act signed out.
    HttpResponse Upload(const std::string& name, const std::string& bytes, const SignedUp* user,
                        const std::string& type = "image/png") {
        std::map<std::string, std::string> headers = {{"content-type", type}};
        if (user) headers["authorization"] = "Firebase " + user->idToken;
        return Call(*storage_, Request("POST", kObjects, {{"name", name}, {"uploadType", "media"}}, bytes, headers));
    }

    // Members are destroyed in reverse order, so the storage service goes first, then the accounts
    // service that context_.verifier points to, and the directory last. Moving these declarations
    // changes that order.
    TempDir dir_;
    ServiceContext context_;
    ManualClock clock_;
    std::unique_ptr<accounts::AccountsService> accounts_;
    std::unique_ptr<StorageService> storage_;
    SignedUp ani_, budi_;
};

// MD5 pads with one byte and an 8-byte length up to a multiple of 64. So 55 bytes still fit one
// block (55 + 1 + 8 = 64), while 56 need a second. The same step comes a block later: 119 bytes
// fill two blocks exactly and 120 spill into a third.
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
    // The digest is raw bytes, so it is turned into hex for the comparison; the length in the
    // message tells the long cases apart.
    for (const auto& [text, digest] : cases) {
        EXPECT_EQ(encoding::ToHex(storage::Md5(text)), digest) << text.size() << " bytes";
    }
}

// Follows one object through the plain life of an upload: the reply to the upload, the metadata
// read, the download as its owner, and the download with nothing but the token.
TEST_F(StorageTest, UploadIntoOwnFolderThenReadMetadataAndBytes) {
    // The hex escape ends at P, which is not a hex digit, so the first byte is 0x89. That byte
    // cannot start valid UTF-8, so the content must pass through as bytes and not as text.
    std::string bytes = "\x89PNG fake picture bytes";
    HttpResponse uploaded = Upload(ani_.uid + "/profile_picture.png", bytes, &ani_);
    ASSERT_EQ(uploaded.status, 200) << uploaded.body;
    nlohmann::json metadata = Json(uploaded);
    EXPECT_EQ(metadata["name"], ani_.uid + "/profile_picture.png");
    EXPECT_EQ(metadata["bucket"], "dunmarel-local.appspot.com");
    // The size is a decimal string in the JSON, not a number: these 23 bytes give "23".
    EXPECT_EQ(metadata["size"], std::to_string(bytes.size()));
    EXPECT_EQ(metadata["contentType"], "image/png");
    // The hash is Base64 of the 16 raw digest bytes, not of their hex form.
    EXPECT_EQ(metadata["md5Hash"], encoding::Base64(storage::Md5(bytes)));
    // The exact time can be compared because it comes from the manual clock, which this test does
    // not move.
    EXPECT_EQ(metadata["timeCreated"], "2025-06-15T15:06:40.000Z");
    EXPECT_EQ(metadata["updated"], metadata["timeCreated"]);
    std::string token = metadata["downloadTokens"];
    EXPECT_EQ(token.size(), 36u);

    HttpResponse read = Call(*storage_, ObjectRequest("GET", ani_.uid + "/profile_picture.png", {}, Auth(ani_)));
    ASSERT_EQ(read.status, 200) << read.body;
    // The two replies are compared whole, so a field that differs between the upload reply and a
    // later read fails here.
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

// Each round uploads to the same name, so it replaces the object of the round before and the
// download must follow the newest content type.
TEST_F(StorageTest, DownloadsAreNeverRunAndOnlyPicturesAreShownInPlace) {
    struct Case {
        const char* type;
        bool attachment;
    };
    // The type is matched without regard to case or parameters, so "IMAGE/JPEG; name=x" is shown
    // in place. SVG is an image type but can carry script, so it is sent as an attachment, and so
    // are "image/" with no subtype and an empty type.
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
        // Copied into a map for lookup by name. A header that is absent reads as an empty string,
        // which makes the checks below fail rather than throw.
        std::map<std::string, std::string> headers(download.headers.begin(), download.headers.end());
        EXPECT_EQ(headers["X-Content-Type-Options"], "nosniff") << c.type;
        EXPECT_NE(headers["Content-Security-Policy"].find("default-src 'none'"), std::string::npos) << c.type;
        EXPECT_NE(headers["Content-Security-Policy"].find("sandbox"), std::string::npos) << c.type;
        // The count is tested before the lookup because operator[] would insert a missing header.
        // A Content-Disposition with another value counts as not being an attachment.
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
    // PutObject takes no user and is not held to the customers' rules, so it can seed the
    // catalogue, where an upload by a signed-in user gets 403.
    storage_->PutObject("ShopItemData/Item001/icon.jpg", "jpeg bytes", "image/jpeg");

    struct Case {
        const char* name;
        HttpResponse reply;
        int status;
    };
    // The requests run while this array is being filled, from top to bottom, so they have been
    // answered before the first check. A missing object gives 404 to someone allowed to read
    // there, and 403 means the rules said no. Credentials that can't be verified give 401 even for
    // a public picture: they are not treated as signed out.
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
    // These two checks pick cases by position: 0 is the upload into another user's folder and 9
    // the missing catalogue picture. Inserting a case above either one shifts the index.
    EXPECT_EQ(ErrorMessage(cases[0].reply), "Permission denied.");
    EXPECT_EQ(Json(cases[9].reply)["error"]["message"], "Not Found.  Could not get object");
}

TEST_F(StorageTest, ACustomersUploadOverTheLimitIsRefusedAsTheRulesRefuseIt) {
    // 10 shifted left by 20 is 10 * 1048576 = 10485760 bytes.
    EXPECT_EQ(storage_->MaxUploadBytes(), 10u << 20) << "the default limit";
    context_.settings["maxUploadBytes"] = 1000;
    // The limit is taken from the settings when the service is built, so changing the setting
    // needs a new service. The new one is built before the assignment destroys the old one, so for
    // a moment both have the same directory open.
    storage_ = std::make_unique<StorageService>(context_, clock_);

    // The limit itself is still allowed: 1000 bytes pass and 1001 do not.
    EXPECT_EQ(Upload(ani_.uid + "/at-limit.png", std::string(1000, 'p'), &ani_).status, 200);
    HttpResponse over = Upload(ani_.uid + "/over.png", std::string(1001, 'p'), &ani_);
    EXPECT_EQ(over.status, 403);
    EXPECT_EQ(ErrorMessage(over), "Permission denied.");
    // The owner may read this folder, so a 404 here means the object does not exist and not that
    // the read was refused.
    EXPECT_EQ(Call(*storage_, ObjectRequest("GET", ani_.uid + "/over.png", {}, Auth(ani_))).status, 404) << "nothing was stored";
    // The multipart form is measured by its file, not by its body.
    std::string boundary = "b0undary";
    // Two parts: JSON that names the object, then a file of 1001 bytes, one more than the limit
    // set above. The line break before each boundary belongs to the boundary and not to the file.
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

    // Zero, a negative number, a string and a fraction each stop the service from being built,
    // instead of falling back to the default limit.
    for (const nlohmann::json& wrong : {nlohmann::json(0), nlohmann::json(-5), nlohmann::json("10MB"), nlohmann::json(1.5)}) {
        context_.settings["maxUploadBytes"] = wrong;
        EXPECT_THROW(StorageService(context_, clock_), std::invalid_argument) << wrong.dump();
    }
}

// The token dates from the sign-up in the fixture's constructor, and both services share the
// clock, so moving it by 3600 seconds ages the token. The answer is 401 and not 403: the token
// fails before the folder rules matter, although the folder is the user's own.
TEST_F(StorageTest, ExpiredTokensAreRefused) {
    clock_.AdvanceSeconds(3600);
    EXPECT_EQ(Upload(ani_.uid + "/late.png", "b", &ani_).status, 401);
}

TEST_F(StorageTest, NamesThatLeaveTheirFolderAreRefused) {
    const std::string uid = ani_.uid;
    // Covers parent and current folder steps, leading, doubled and trailing slashes, a backslash,
    // control characters, a name longer than 1024 bytes and an empty one. The NUL is added as a
    // one-character string because a literal converted to std::string would end at it.
    const std::string names[] = {
        "../" + uid + "/x",     uid + "/../" + budi_.uid + "/x", uid + "/..",   "/" + uid + "/x",
        uid + "//x",            uid + "/./x",                    uid + "/a\\b", uid + "/a" + std::string(1, '\0') + "b",
        uid + "/line\nbreak",   uid + "/" + std::string(1024, 'n'), "",         uid + "/",
    };
    for (const std::string& name : names) {
        HttpResponse viaQuery = Upload(name, "b", &ani_);
        EXPECT_EQ(viaQuery.status, 400) << "upload of " << name.substr(0, 40);
        HttpResponse viaPath = Call(*storage_, ObjectRequest("GET", name, {{"alt", "media"}}, Auth(ani_)));
        // With an empty name the read goes to the collection address followed by a bare slash,
        // which names no object, so its status is not checked.
        if (!name.empty()) {
            EXPECT_EQ(viaPath.status, 400) << "read of " << name.substr(0, 40);
        }
    }
    // Escapes decode before the check: %2E%2E is "..".
    HttpRequest encoded = Request("GET", std::string(kObjects) + "/x");
    // Only rawTarget is changed while path still says "/x", so a 400 shows that the name is
    // decoded from rawTarget. No user is sent either: signed-out reads of a user's folder get 403
    // elsewhere, so the name is checked before the access rules.
    encoded.rawTarget = std::string(kObjects) + "/" + uid + "%2F%2E%2E%2F" + budi_.uid + "%2Fx?alt=media";
    EXPECT_EQ(Call(*storage_, encoded).status, 400);
    // "%zz" is not a hex escape. The name is refused rather than kept with the percent sign as it
    // stands.
    encoded.rawTarget = std::string(kObjects) + "/" + uid + "%2Fbad%zzescape";
    EXPECT_EQ(Call(*storage_, encoded).status, 400);

    // Exactly 1024 bytes is still a name.
    std::string longest = uid + "/" + std::string(1024 - uid.size() - 1, 'n');
    // The filler is what remains after the uid and the slash: with a uid of 28 bytes it would be
    // 995, and 28 + 1 + 995 = 1024.
    EXPECT_EQ(Upload(longest, "b", &ani_).status, 200);
}

// The name a user chose is kept out of the file system: the bytes lie in the "files" folder under
// a name of lowercase hex digits. The second upload replaces the first, which must not leave the
// old file behind.
TEST_F(StorageTest, FilesOnDiskHaveNamesTheServerMade) {
    ASSERT_EQ(Upload(ani_.uid + "/profile_picture.png", "picture", &ani_).status, 200);
    ASSERT_EQ(Upload(ani_.uid + "/profile_picture.png", "picture, second version", &ani_).status, 200);
    std::vector<std::string> stored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.Path())) {
        // Folders are visited too, so neither a file nor a folder may carry the object's name.
        EXPECT_EQ(entry.path().filename().string().find("profile_picture"), std::string::npos) << entry.path();
        if (entry.path().parent_path().filename() == "files") stored.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(stored.size(), 1u); // the replaced version's file is gone
    EXPECT_EQ(stored[0].find_first_not_of("0123456789abcdef"), std::string::npos) << stored[0];
    std::ifstream in(dir_.Path() / "files" / stored[0], std::ios::binary);
    // The empty braces stand for the end-of-stream iterator, so this reads the whole file, which
    // was opened in binary mode to keep the bytes unchanged.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "picture, second version");
}

// Download addresses already handed out contain the token, so they keep working after a
// replacement and then lead to the new bytes. The hash, by contrast, follows the content.
TEST_F(StorageTest, ReplacingAnObjectKeepsItsDownloadToken) {
    std::string first = Json(Upload(ani_.uid + "/a.png", "one", &ani_))["downloadTokens"];
    nlohmann::json second = Json(Upload(ani_.uid + "/a.png", "two", &ani_));
    EXPECT_EQ(second["downloadTokens"], first);
    EXPECT_EQ(second["md5Hash"], encoding::Base64(storage::Md5("two")));
}

TEST_F(StorageTest, ObjectsSurviveARestart) {
    std::string token = Json(Upload(ani_.uid + "/keep.png", "kept bytes", &ani_))["downloadTokens"];
    // The old service is destroyed first, so the new one finds just what was left on disk. The
    // read below carries no user, so it succeeds only if the token was stored along with the
    // bytes.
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
    // No uploadType is in the query here; the x-goog-upload-protocol header marks the form, and
    // the object's name comes from the JSON part.
    HttpResponse multipart = Call(*storage_, Request("POST", kObjects, {}, body,
                                                      {{"content-type", "multipart/related; boundary=B1"},
                                                       {"x-goog-upload-protocol", "multipart"},
                                                       {"authorization", "Firebase " + ani_.idToken}}));
    ASSERT_EQ(multipart.status, 200) << multipart.body;
    nlohmann::json metadata = Json(multipart);
    EXPECT_EQ(metadata["name"], name);
    EXPECT_EQ(metadata["contentType"], "image/jpeg");
    // The file part is "JPEG\r\nBYTES": 4 + 2 + 5 = 11 bytes. The line break inside it is content,
    // while the one before the closing boundary is not counted.
    EXPECT_EQ(metadata["size"], "11");
    EXPECT_EQ(metadata["metadata"]["k"], "v");

    // The name may also come from the address instead of the query. Without a content type header
    // the object becomes application/octet-stream.
    HttpRequest byPath = ObjectRequest("POST", ani_.uid + "/raw.bin", {}, {{"authorization", "Bearer " + ani_.idToken}});
    byPath.body = "raw";
    HttpResponse raw = Call(*storage_, byPath);
    ASSERT_EQ(raw.status, 200) << raw.body;
    EXPECT_EQ(Json(raw)["contentType"], "application/octet-stream");

    // The second part and the closing boundary are absent, so the body is refused instead of being
    // stored as raw bytes, although the query names an object.
    HttpResponse broken = Call(*storage_, Request("POST", kObjects, {{"name", name}}, "--B1\r\nno end",
                                                   {{"content-type", "multipart/related; boundary=B1"},
                                                    {"authorization", "Firebase " + ani_.idToken}}));
    EXPECT_EQ(broken.status, 400);
    // A resumable request without an x-goog-upload-command header names no step to take, so it
    // gets 400. The resumable fixture sends "start" here.
    HttpResponse resumable = Call(*storage_, Request("POST", kObjects, {{"name", name}}, "",
                                                      {{"x-goog-upload-protocol", "resumable"},
                                                       {"authorization", "Firebase " + ani_.idToken}}));
    EXPECT_EQ(resumable.status, 400);
}

// The refused delete by the other user must leave the object in place, or the owner's delete would
// not get 204. A second delete answers 404 rather than succeeding again.
TEST_F(StorageTest, DeleteOwnObjects) {
    ASSERT_EQ(Upload(ani_.uid + "/gone.png", "b", &ani_).status, 200);
    EXPECT_EQ(Call(*storage_, ObjectRequest("DELETE", ani_.uid + "/gone.png", {}, Auth(budi_))).status, 403);
    EXPECT_EQ(Call(*storage_, ObjectRequest("DELETE", ani_.uid + "/gone.png", {}, Auth(ani_))).status, 204);
    EXPECT_EQ(Call(*storage_, ObjectRequest("GET", ani_.uid + "/gone.png", {}, Auth(ani_))).status, 404);
    EXPECT_EQ(Call(*storage_, ObjectRequest("DELETE", ani_.uid + "/gone.png", {}, Auth(ani_))).status, 404);
}

TEST(MultipartTest, RefusesBodiesOfTheWrongShape) {
    // In order: a type that is not multipart/related, no boundary parameter, a first part that is
    // not JSON, a single part, a part without the blank line that ends its headers, and an empty
    // body. Each yields an empty result, not an exception.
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
    // The quotes are not part of the boundary, and a quoted boundary may contain a space. The
    // first part also shows that a part needs no headers of its own, as long as the blank line is
    // there.
    auto quoted = storage::ParseMultipartRelated("multipart/related; boundary=\"q q\"",
                                                 "--q q\r\n\r\n{}\r\n--q q\r\nContent-Type: a/b\r\n\r\nxy\r\n--q q--");
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->bytes, "xy");
    EXPECT_EQ(quoted->contentType, "a/b");
}

// The names and folders of a listing, in the order the store answers them.
struct Listing {
    // The one field that is filled when the request is refused; the lists and the page token then
    // stay empty.
    int status = 0;
    std::vector<std::string> prefixes, items;
    std::string nextPageToken;
};

class StorageListTest : public StorageTest {
protected:
    // The base constructor has already run, so the users and services exist. Besides four files
    // for the first user, two of them in a folder, this stores one object of the second user and
    // one of the catalogue, which must stay out of the first user's listings.
    StorageListTest() {
        for (const char* name : {"a.png", "pics/b.png", "pics/c.png", "z.png"}) Upload(ani_.uid + "/" + name, "x", &ani_);
        Upload(budi_.uid + "/x.png", "x", &budi_);
        storage_->PutObject("ShopItemData/Item1/icon.jpg", "x", "image/jpeg");
    }
    // Sends a listing request, signed out when the user is null, and unpacks the reply for
    // comparison.
    Listing List(std::map<std::string, std::string> query, const SignedUp* user) {
        HttpResponse reply =
            Call(*storage_, Request("GET", kObjects, std::move(query), "", user ? Auth(*user) : std::map<std::string, std::string>{}));
        Listing listing;
        listing.status = reply.status;
        if (reply.status != 200) return listing;
        nlohmann::json body = Json(reply);
        // If the reply has no such key, operator[] on this non-const JSON adds a null, and looping
        // over null does nothing, so an absent list reads as an empty one.
        for (auto& p : body["prefixes"]) listing.prefixes.push_back(p);
        for (auto& item : body["items"]) {
            EXPECT_EQ(item["bucket"], "dunmarel-local.appspot.com");
            listing.items.push_back(item["name"]);
        }
        // A missing token becomes an empty string, which the tests read as the last page.
        listing.nextPageToken = body.value("nextPageToken", "");
        return listing;
    }
};

TEST_F(StorageListTest, ListsFilesAndFoldersBelowAPrefixPageByPage) {
    const std::string own = ani_.uid + "/";
    Listing flat = List({{"prefix", own}}, &ani_);
    ASSERT_EQ(flat.status, 200);
    EXPECT_EQ(flat.items, (std::vector<std::string>{own + "a.png", own + "pics/b.png", own + "pics/c.png", own + "z.png"}));
    EXPECT_TRUE(flat.prefixes.empty());
    EXPECT_EQ(flat.nextPageToken, "");

    // With a delimiter, names that have another slash after the prefix fold into one folder entry:
    // pics/b.png and pics/c.png both become "pics/", while a.png and z.png stay files.
    Listing folders = List({{"prefix", own}, {"delimiter", "/"}}, &ani_);
    EXPECT_EQ(folders.items, (std::vector<std::string>{own + "a.png", own + "z.png"}));
    EXPECT_EQ(folders.prefixes, (std::vector<std::string>{own + "pics/"}));

    // One entry a page: a folder counts as one and is never listed twice.
    std::vector<std::string> seen;
    std::string token;
    // Three pages are expected; the bound of five makes the test fail rather than run forever if
    // the tokens never end.
    for (int page = 0; page < 5; ++page) {
        std::map<std::string, std::string> query = {{"prefix", own}, {"delimiter", "/"}, {"maxResults", "1"}};
        if (!token.empty()) query["pageToken"] = token;
        Listing one = List(query, &ani_);
        ASSERT_EQ(one.status, 200);
        ASSERT_EQ(one.items.size() + one.prefixes.size(), 1u);
        // The assertion above guarantees exactly one entry, so when there is no file the folder is
        // there to take.
        seen.push_back(one.items.empty() ? one.prefixes[0] : one.items[0]);
        token = one.nextPageToken;
        if (token.empty()) break;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{own + "a.png", own + "pics/", own + "z.png"}));
    // The third page must already say it is the last, instead of handing out a token to an empty
    // fourth.
    EXPECT_EQ(token, "");

    EXPECT_EQ(List({{"prefix", own + "pics/"}, {"delimiter", "/"}}, &ani_).items.size(), 2u);
    EXPECT_TRUE(List({{"prefix", own + "%"}}, &ani_).items.empty()); // no pattern characters
}

TEST_F(StorageListTest, ListingFollowsTheReadRules) {
    // The prefix has to name a whole folder, slash included. A bare uid is refused even to its
    // owner because a prefix match would also take in other names that merely begin with the same
    // characters.
    const struct {
        std::string prefix;
        const SignedUp* user;
        int status;
    } cases[] = {
        {ani_.uid + "/", &ani_, 200},
        {ani_.uid + "/", &budi_, 403}, // another customer's folder
        {ani_.uid + "/", nullptr, 403},
        {"ShopItemData/", nullptr, 200}, // the catalogue's pictures are public
        {"", &ani_, 403},                // the whole bucket
        {ani_.uid.substr(0, 3), &ani_, 403}, // a prefix that is not a whole folder
        {ani_.uid, &ani_, 403},
    };
    for (const auto& c : cases) EXPECT_EQ(List({{"prefix", c.prefix}}, c.user).status, c.status) << c.prefix;
    EXPECT_EQ(List({{"prefix", "ShopItemData/"}}, nullptr).items, std::vector<std::string>{"ShopItemData/Item1/icon.jpg"});
    // The whole value must be a positive number: "10x" is refused and not read as 10.
    for (const char* bad : {"0", "-1", "x", "10x"})
        EXPECT_EQ(List({{"prefix", ani_.uid + "/"}, {"maxResults", bad}}, &ani_).status, 400) << bad;
    // "!" is not in the Base64url alphabet, so this token can't be decoded. The next one decodes
    // well but points outside the requested prefix, and gets 400 too.
    EXPECT_EQ(List({{"prefix", ani_.uid + "/"}, {"pageToken", "!!"}}, &ani_).status, 400);
    // A page token of one folder does not open another.
    EXPECT_EQ(List({{"prefix", ani_.uid + "/"}, {"pageToken", encoding::Base64Url(budi_.uid + "/")}}, &ani_).status, 400);
}

TEST_F(StorageTest, MetadataUpdatesChangeOnlyWhatTheyName) {
    const std::string name = ani_.uid + "/shirt.png";
    ASSERT_EQ(Upload(name, "\x89PNG bytes", &ani_).status, 200);
    // Sends a metadata body for the one object. The headers are taken by value so that adding the
    // authorization leaves the caller's map alone; a null user acts signed out.
    auto patch = [&](const std::string& body, const SignedUp* user, const std::string& method = "PATCH",
                     std::map<std::string, std::string> headers = {}) {
        if (user) headers["authorization"] = "Firebase " + user->idToken;
        HttpRequest request = ObjectRequest(method, name, {}, headers);
        request.body = body;
        return Call(*storage_, request);
    };

    HttpResponse first = patch(
        R"({"contentType":"image/webp","cacheControl":"public, max-age=60","metadata":{"colour":"blue","size":"M"},"name":"elsewhere"})",
        &ani_);
    ASSERT_EQ(first.status, 200) << first.body;
    nlohmann::json updated = Json(first);
    // The body also asked for the name "elsewhere". It is ignored rather than refused, so a
    // metadata update can't move an object.
    EXPECT_EQ(updated["name"], name);
    EXPECT_EQ(updated["contentType"], "image/webp");
    EXPECT_EQ(updated["cacheControl"], "public, max-age=60");
    EXPECT_EQ(updated["metadata"], (nlohmann::json{{"colour", "blue"}, {"size", "M"}}));
    // The counter goes up by one for each accepted update: this is "2" and the next update makes
    // it "3". The size stays at the 10 bytes uploaded.
    EXPECT_EQ(updated["metageneration"], "2");
    EXPECT_EQ(updated["size"], "10");

    // The stored metadata is what the update answered, and the download carries its cache rule.
    EXPECT_EQ(Json(Call(*storage_, ObjectRequest("GET", name, {}, Auth(ani_)))), updated);
    HttpResponse download = Call(*storage_, ObjectRequest("GET", name, {{"alt", "media"}}, Auth(ani_)));
    EXPECT_EQ(download.body, "\x89PNG bytes");
    bool cached = false;
    for (auto& [header, value] : download.headers) cached = cached || (header == "Cache-Control" && value == "public, max-age=60");
    EXPECT_TRUE(cached);

    // null puts a field back to its default and removes a custom key; the others stay.
    nlohmann::json second = Json(patch(R"({"cacheControl":null,"contentDisposition":"attachment","metadata":{"size":null}})", &ani_));
    EXPECT_FALSE(second.contains("cacheControl"));
    EXPECT_EQ(second["contentDisposition"], "attachment");
    EXPECT_EQ(second["contentType"], "image/webp");
    EXPECT_EQ(second["metadata"], (nlohmann::json{{"colour", "blue"}}));
    EXPECT_EQ(second["metageneration"], "3");
    // A PUT counts as an update when the override header says PATCH; without that header it gets
    // 405 below. Here null applies to the whole metadata object, which removes the remaining
    // custom keys together.
    nlohmann::json third = Json(patch(R"({"metadata":null,"contentDisposition":null})", &ani_, "PUT", {{"x-http-method-override", "PATCH"}}));
    EXPECT_FALSE(third.contains("metadata"));
    // The default disposition is built from the last segment of the object's name, without its
    // folder.
    EXPECT_EQ(third["contentDisposition"], "inline; filename*=utf-8''shirt.png");

    EXPECT_EQ(patch(R"({"contentType":"text/html"})", &budi_).status, 403);
    EXPECT_EQ(patch(R"({"contentType":"text/html"})", nullptr).status, 403);
    EXPECT_EQ(patch("not json", &ani_).status, 400);
    // Custom values must be strings, so a number is refused. The same goes for cacheControl on the
    // next line.
    EXPECT_EQ(patch(R"({"metadata":{"n":5}})", &ani_).status, 400);
    EXPECT_EQ(patch(R"({"cacheControl":7})", &ani_).status, 400);
    EXPECT_EQ(patch("{}", &ani_, "PUT").status, 405);
    // After the run of refused requests the type is still the one from the first update, so none
    // of them changed the object.
    EXPECT_EQ(Json(Call(*storage_, ObjectRequest("GET", name, {}, Auth(ani_))))["contentType"], "image/webp");
}

TEST_F(StorageTest, AStoreMadeBeforeMetadataUpdatesStillOpens) {
    // The service is closed before its database is removed and replaced; otherwise it would still
    // hold the old file open.
    storage_.reset();
    std::filesystem::remove(dir_.Path() / storage::ObjectStore::kFileName);
    {
        // The inner scope closes this connection before the service opens the same file.
        sql::SqliteFile old(dir_.Path() / storage::ObjectStore::kFileName);
        // This table has no columns for cache control, encoding or disposition. The row's blob
        // value names no file on disk, which does not matter because the test reads metadata and
        // never the bytes.
        old.Execute(
            "CREATE TABLE objects(name TEXT PRIMARY KEY, blob TEXT NOT NULL, size INTEGER NOT NULL, content_type TEXT NOT NULL, "
            "md5 TEXT NOT NULL, download_tokens TEXT NOT NULL, generation INTEGER NOT NULL, metageneration INTEGER NOT NULL, "
            "created_ms INTEGER NOT NULL, updated_ms INTEGER NOT NULL, custom_metadata TEXT NOT NULL);"
            "INSERT INTO objects VALUES('" + ani_.uid + "/old.png', 'gone', 3, 'image/png', 'x', 't1', 1, 1, 0, 0, '{\"k\":\"v\"}');");
    }
    storage_ = std::make_unique<StorageService>(context_, clock_);
    nlohmann::json metadata = Json(Call(*storage_, ObjectRequest("GET", ani_.uid + "/old.png", {}, Auth(ani_))));
    EXPECT_EQ(metadata["metadata"], (nlohmann::json{{"k", "v"}}));
    // Fields that the old row could not hold take their defaults: the encoding is "identity" and
    // cacheControl is left out of the JSON.
    EXPECT_EQ(metadata["contentEncoding"], "identity");
    EXPECT_FALSE(metadata.contains("cacheControl"));
}

// Helpers for an upload in steps: Start opens a session, SessionId takes its id from the reply,
// and Send issues commands on that session until it is finalized or cancelled.
class StorageResumableTest : public StorageTest {
protected:
    // Returns the first header whose name matches exactly, letter case included, or an empty
    // string if there is none.
    static std::string HeaderOf(const HttpResponse& response, const std::string& name) {
        for (auto& [header, value] : response.headers)
            if (header == name) return value;
        return "";
    }
    // The body of a start is the object's metadata, so the file's own size and type travel in the
    // x-goog-upload-header fields. The host is sent because the session address in the reply is
    // built on it.
    HttpResponse Start(const std::string& name, const SignedUp& user, std::int64_t size, const std::string& metadata = "{}") {
        return Call(*storage_, Request("POST", kObjects, {{"name", name}}, metadata,
                                       {{"authorization", "Firebase " + user.idToken},
                                        {"host", "127.0.0.1:9199"},
                                        {"x-goog-upload-protocol", "resumable"},
                                        {"x-goog-upload-command", "start"},
                                        {"x-goog-upload-header-content-length", std::to_string(size)},
                                        {"x-goog-upload-header-content-type", "image/png"}}));
    }
    // A request to the session's address, as the client sends it there.
    HttpResponse Send(const std::string& id, const SignedUp& user, const std::string& command, std::string bytes = "",
                      std::optional<std::size_t> offset = std::nullopt) {
        // The object's name is not sent again; the upload id alone ties the request to the
        // session. The offset header is left out when none is given, as for query and cancel.
        std::map<std::string, std::string> headers = {{"authorization", "Firebase " + user.idToken}, {"x-goog-upload-command", command}};
        if (offset) headers["x-goog-upload-offset"] = std::to_string(*offset);
        return Call(*storage_, Request("POST", kObjects, {{"upload_id", id}, {"upload_protocol", "resumable"}}, std::move(bytes), headers));
    }
    static std::string SessionId(const HttpResponse& started) {
        std::string url = HeaderOf(started, "X-Goog-Upload-URL");
        size_t at = url.find("upload_id=");
        // "upload_id=" has 10 characters. If it starts at 20 and the next & is at 34, the id is
        // the 34 - 20 - 10 = 4 characters from 30. Without a further &, the count becomes huge and
        // substr stops at the end of the string.
        return at == std::string::npos ? "" : url.substr(at + 10, url.find('&', at) - at - 10);
    }
};

TEST_F(StorageResumableTest, PiecesResumeFromWhatArrivedAndFinishAsOneObject) {
    const std::string name = ani_.uid + "/big.png";
    std::string bytes(600000, '\0');
    // The pattern repeats every 251 bytes, which does not divide the piece size, so a piece
    // written at the wrong offset changes the content. Byte 0 is 0, while byte 262144, where the
    // second piece begins, is 88.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 251);

    HttpResponse started = Start(name, ani_, static_cast<std::int64_t>(bytes.size()), R"({"metadata":{"kind":"photo"}})");
    ASSERT_EQ(started.status, 200) << started.body;
    EXPECT_EQ(HeaderOf(started, "X-Goog-Upload-Status"), "active");
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(HeaderOf(started, "X-Goog-Upload-URL").rfind("http://127.0.0.1:9199/v0/b/dunmarel-local.appspot.com/o?name=", 0), 0u);
    const std::string id = SessionId(started);
    ASSERT_FALSE(id.empty());

    // The first piece is 262144 bytes and the rest, 337856, goes with the finalize, which makes
    // 600000.
    const size_t piece = 262144;
    HttpResponse first = Send(id, ani_, "upload", bytes.substr(0, piece), 0);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(HeaderOf(first, "X-Goog-Upload-Size-Received"), std::to_string(piece));

    // A piece sent again after a cut, at an offset that has passed, is refused with what arrived.
    HttpResponse again = Send(id, ani_, "upload", bytes.substr(0, piece), 0);
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(HeaderOf(again, "X-Goog-Upload-Size-Received"), std::to_string(piece));
    HttpResponse query = Send(id, ani_, "query");
    EXPECT_EQ(HeaderOf(query, "X-Goog-Upload-Status"), "active");
    EXPECT_EQ(HeaderOf(query, "X-Goog-Upload-Size-Received"), std::to_string(piece));

    // The offset is the right one, so the 403 comes from the user and not from the position. The
    // finalize after it arrives with 262144 of 600000 bytes and is refused, but both leave the
    // session open for its owner.
    EXPECT_EQ(Send(id, budi_, "upload", "x", piece).status, 403); // only who started it goes on
    EXPECT_EQ(Send(id, ani_, "finalize").status, 400);            // not all bytes yet

    // One request may carry both commands: the last piece is stored and the object finished, and
    // the reply has the object's metadata as its body.
    HttpResponse done = Send(id, ani_, "upload, finalize", bytes.substr(piece), piece);
    ASSERT_EQ(done.status, 200) << done.body;
    EXPECT_EQ(HeaderOf(done, "X-Goog-Upload-Status"), "final");
    nlohmann::json metadata = Json(done);
    EXPECT_EQ(metadata["name"], name);
    EXPECT_EQ(metadata["size"], "600000");
    EXPECT_EQ(metadata["contentType"], "image/png");
    EXPECT_EQ(metadata["md5Hash"], encoding::Base64(storage::Md5(bytes)));
    EXPECT_EQ(metadata["metadata"], (nlohmann::json{{"kind", "photo"}}));
    EXPECT_EQ(Call(*storage_, ObjectRequest("GET", name, {{"alt", "media"}}, Auth(ani_))).body, bytes);
    // A query after the end (the reply was lost) answers the end again.
    HttpResponse late = Send(id, ani_, "query");
    EXPECT_EQ(HeaderOf(late, "X-Goog-Upload-Status"), "final");
    EXPECT_EQ(Json(late)["md5Hash"], metadata["md5Hash"]);
}

TEST_F(StorageResumableTest, TheRulesAndTheLimitHoldForPiecesToo) {
    const auto limit = static_cast<std::int64_t>(storage_->MaxUploadBytes());
    EXPECT_EQ(Start(budi_.uid + "/x.png", ani_, 10).status, 403); // another customer's folder
    // The declared length is checked at the start, so an upload that is too large is refused
    // before any of its bytes are sent.
    EXPECT_EQ(Start(ani_.uid + "/x.png", ani_, limit + 1).status, 403);
    EXPECT_EQ(Start("../x.png", ani_, 10).status, 400);

    // Pieces beyond what the start declared end the session.
    std::string id = SessionId(Start(ani_.uid + "/small.png", ani_, 4));
    // Four bytes were declared and five arrive. That ends the session as well as refusing the
    // piece, so the query after it finds nothing.
    EXPECT_EQ(Send(id, ani_, "upload", "12345", 0).status, 403);
    EXPECT_EQ(Send(id, ani_, "query").status, 404);

    id = SessionId(Start(ani_.uid + "/gone.png", ani_, 4));
    EXPECT_EQ(Send(id, ani_, "upload", "12", 0).status, 200);
    EXPECT_EQ(HeaderOf(Send(id, ani_, "cancel"), "X-Goog-Upload-Status"), "cancelled");
    // Two bytes had arrived, so offset 2 would have been correct; the 404 is due to the cancel.
    // The pieces sent before it never become an object, as the next read shows.
    EXPECT_EQ(Send(id, ani_, "upload", "34", 2).status, 404);
    EXPECT_EQ(Call(*storage_, ObjectRequest("GET", ani_.uid + "/gone.png", {}, Auth(ani_))).status, 404);
    EXPECT_EQ(Send("no-such-session", ani_, "query").status, 404);
}

} // namespace
} // namespace backend::testing

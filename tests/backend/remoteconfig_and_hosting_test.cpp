#include "backend/hosting/HostingService.h"
#include "backend/remoteconfig/RemoteConfigService.h"
#include "tests/backend/accounts_test_support.h"

namespace backend::testing {
namespace {

using remoteconfig::RemoteConfigService;

constexpr const char* kFetch = "/v1/projects/dunmarel-local/namespaces/firebase:fetch";

HttpRequest Fetch(const std::string& path, std::map<std::string, std::string> headers = {}) {
    headers.emplace("content-type", "application/json");
    return Request("POST", path, {{"key", "local-api-key"}}, R"({"appInstanceId":"abc","sdkVersion":"1"})", headers);
}

TEST(RemoteConfigTest, FetchAnswersTheTokenFromTheSettings) {
    ServiceContext context;
    context.settings["remoteConfig"] = {{"server_messenger_token", "shop-device-token"}};
    RemoteConfigService service(context);

    // The same fetch must work with the bare path and with the public host name as the first path
    // segment.
    for (std::string path : {std::string(kFetch), "/firebaseremoteconfig.googleapis.com" + std::string(kFetch)}) {
        HttpRequest request = Fetch(path);
        ASSERT_TRUE(TakesRequest(service, request)) << path;
        HttpResponse reply = Call(service, request);
        ASSERT_EQ(reply.status, 200) << reply.body;
        nlohmann::json body = Json(reply);
        EXPECT_EQ(body["state"], "UPDATE");
        EXPECT_EQ(body["entries"]["server_messenger_token"], "shop-device-token");
        // Fatal on purpose: the lines below index headers[0], which would be undefined on an empty
        // list.
        ASSERT_EQ(reply.headers.size(), 1u);
        EXPECT_EQ(reply.headers[0].first, "ETag");

        // Sending the ETag back unchanged must give NO_CHANGE and leave the entries out, so the
        // client keeps what it has.
        HttpResponse again = Call(service, Fetch(path, {{"if-none-match", reply.headers[0].second}}));
        EXPECT_EQ(Json(again)["state"], "NO_CHANGE");
        EXPECT_FALSE(Json(again).contains("entries"));
    }
}

TEST(RemoteConfigTest, ValuesAreTextsAndChangesGiveANewEtag) {
    ServiceContext first;
    // Both settings differ in one value alone, so the ETag has to depend on the values and not
    // just on the keys. The number 3 must arrive as the text "3".
    first.settings["remoteConfig"] = {{"server_messenger_token", "one"}, {"retries", 3}};
    ServiceContext second;
    second.settings["remoteConfig"] = {{"server_messenger_token", "two"}, {"retries", 3}};
    RemoteConfigService firstService(first);
    RemoteConfigService secondService(second);
    HttpResponse a = Call(firstService, Fetch(kFetch));
    HttpResponse b = Call(secondService, Fetch(kFetch));
    EXPECT_EQ(Json(a)["entries"]["retries"], "3");
    EXPECT_NE(a.headers[0].second, b.headers[0].second);
    // The stale ETag of the first settings brings the new values.
    EXPECT_EQ(Json(Call(secondService, Fetch(kFetch, {{"if-none-match", a.headers[0].second}})))["state"],
              "UPDATE");
}

TEST(RemoteConfigTest, RefusedRequests) {
    ServiceContext context;
    // With no remoteConfig in the settings a valid request still succeeds, and its state tells the
    // client that there is nothing to apply.
    RemoteConfigService service(context);
    EXPECT_EQ(Json(Call(service, Fetch(kFetch)))["state"], "EMPTY_CONFIG");

    HttpRequest noKey = Fetch(kFetch);
    // Each refusal starts from a fresh valid request and breaks one thing, so the status can be
    // traced to that fault.
    noKey.query.clear();
    EXPECT_EQ(Call(service, noKey).status, 403);

    HttpRequest badBody = Fetch(kFetch);
    badBody.body = "{not json";
    EXPECT_EQ(Call(service, badBody).status, 400);

    HttpRequest get = Fetch(kFetch);
    // The route takes the path with GET too, and the handler answers 404 itself.
    get.method = "GET";
    EXPECT_EQ(Call(service, get).status, 404);

    // Each path spoils one part of the pattern: text after ":fetch", an empty project, an empty
    // namespace, a wrong fixed segment, and a namespace spread over two segments. They must stay
    // free for other routes.
    for (const char* path : {"/v1/projects/p/namespaces/firebase:fetchx", "/v1/projects//namespaces/firebase:fetch",
                             "/v1/projects/p/namespaces/:fetch", "/v1/projects/p/other/firebase:fetch",
                             "/v1/projects/p/namespaces/a/b:fetch"}) {
        EXPECT_FALSE(TakesRequest(service, Fetch(path))) << path;
    }
}

TEST(HostingTest, RootAnswersAPage) {
    hosting::HostingService hosting;
    for (const char* path : {"/", "/index.html"}) {
        HttpRequest request = Request("GET", path);
        ASSERT_TRUE(TakesRequest(hosting, request));
        HttpResponse reply = Call(hosting, request);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.contentType, "text/html; charset=utf-8");
        EXPECT_NE(reply.body.find("<html>"), std::string::npos);
    }
    EXPECT_EQ(Call(hosting, Request("HEAD", "/")).status, 200);
    // The path is right and the method wrong, so hosting takes the request and refuses it with
    // 405.
    EXPECT_EQ(Call(hosting, Request("POST", "/")).status, 405);
    // Starts at the root like the page does, but must not be claimed by a loose match on "/".
    EXPECT_FALSE(TakesRequest(hosting, Request("GET", "/.json")));
    EXPECT_FALSE(TakesRequest(hosting, Request("GET", "/other")));
}

} // namespace
} // namespace backend::testing

// The house banners (the endpoint and the shop's `ads` verb) and the shop's
// `provider-user` verb, on one data directory as the shop uses them.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backend/Backend.h"
#include "backend/admin/AdsVerb.h"
#include "backend/admin/ProviderUserVerb.h"
#include "backend/ads/AdsService.h"
#include "backend/ads/AdsStore.h"
#include "backend/providers/ProviderStore.h"
#include "tests/backend/accounts_test_support.h"

namespace backend::testing {
namespace {

struct VerbRun {
    int status;
    std::string out, err;
};

class AdsAndVerbsTest : public ::testing::Test {
protected:
    AdsAndVerbsTest() {
        context_.dataDir = dir_.Path();
        context_.publicBaseUrl = "http://127.0.0.1:9";
    }

    // Takes the verb as a callable, so RunAdsVerb and RunProviderUserVerb share one helper. The
    // streams are new for each run, which lets a test compare out with the exact text of that run.
    template <class Verb>
    VerbRun Run(Verb verb, std::vector<std::string> words) {
        std::ostringstream out, err;
        int status = verb(dir_.Path(), words, out, err);
        return {status, out.str(), err.str()};
    }

    // Verbs and services work on this one directory, which is how a banner added by a verb reaches
    // an AdsService. Declared first, it is also destroyed last.
    TempDir dir_;
    ManualClock clock_;
    ServiceContext context_;
};

TEST_F(AdsAndVerbsTest, TheDemoBannerIsAPictureThatOpensTheShopsPage) {
    ads::AdsService service(context_, clock_);
    // The 404 shows that the banner comes from SeedHouseBanner and not from constructing the
    // service.
    EXPECT_EQ(Call(service, Request("GET", "/ads/loading-banner")).status, 404);
    service.SeedHouseBanner();
    HttpResponse described = Call(service, Request("GET", "/ads/loading-banner"));
    ASSERT_EQ(described.status, 200) << described.body;
    nlohmann::json ad = Json(described);
    EXPECT_EQ(ad["imageUrl"], "http://127.0.0.1:9/ads/loading-banner/image");
    EXPECT_EQ(ad["targetUrl"], "http://127.0.0.1:9/");
    HttpResponse image = Call(service, Request("GET", "/ads/loading-banner/image"));
    EXPECT_EQ(image.contentType, "image/jpeg");
    // FF D8 is the marker a JPEG file starts with.
    EXPECT_EQ(image.body.substr(0, 2), "\xFF\xD8");
}

// A caller that changes the banners right after Start (the shop's verbs, the
// tests) must find the seeded one already in place, not see it arrive later.
TEST_F(AdsAndVerbsTest, AFreshBackendHasItsBannerInPlaceWhenStartReturns) {
    // Three starts, each on an empty directory of its own: a banner that came slightly late could
    // still be found in one lucky run.
    for (int run = 0; run < 3; ++run) {
        TempDir data;
        BackendOptions options;
        options.dataDir = data.Path();
        options.log = [](const std::string&) {};
        Backend server(options);
        server.Start();
        // Looks into the directory through a second store while the server is still running, with
        // no request in between that could give a late seed more time.
        EXPECT_TRUE(ads::AdsStore(data.Path()).Find(ads::kLoadingBannerUnit)) << "run " << run;
    }
}

TEST_F(AdsAndVerbsTest, TheShopAddsListsAndRemovesBannersThatTheEndpointServes) {
    const auto picture = dir_.Path() / "sale.png";
    // Eight bytes of PNG signature and 22 of plain text make the 30. The add below succeeds with
    // them, so it does not depend on the picture being decodable.
    const std::string bytes("\x89PNG\r\n\x1a\n-not-really-a-picture-", 30);
    std::ofstream(picture, std::ios::binary) << bytes;

    EXPECT_EQ(Run(admin::RunAdsVerb, {"ads", "list"}).out, "no banners\n");
    VerbRun added = Run(admin::RunAdsVerb, {"ads", "add", "sale", picture.string(), "https://shop.example/sale"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(Run(admin::RunAdsVerb, {"ads", "list"}).out,
              "{\"unit\":\"sale\",\"contentType\":\"image/png\",\"targetUrl\":\"https://shop.example/sale\"}\n");

    ads::AdsService service(context_, clock_);
    EXPECT_EQ(Json(Call(service, Request("GET", "/ads/sale")))["targetUrl"], "https://shop.example/sale");
    HttpResponse image = Call(service, Request("GET", "/ads/sale/image"));
    EXPECT_EQ(image.contentType, "image/png");
    EXPECT_EQ(image.body, bytes); // every byte, the zero ones too

    // The service was made before this removal and must still answer 404 next, so it may not hold
    // on to a banner it has already served.
    EXPECT_EQ(Run(admin::RunAdsVerb, {"ads", "remove", "sale"}).status, 0);
    HttpResponse gone = Call(service, Request("GET", "/ads/sale"));
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(Json(gone)["error"], "There is no banner for the ad unit sale");

    struct Wrong {
        std::vector<std::string> words;
        int status;
    };
    // Status 2 is for words that are wrong in themselves, 1 for a well-formed request that cannot
    // be carried out. The first row is 1 because sale was removed above. There is no sale.gif on
    // disk either, yet that row gives 2, so the kind of file is judged before its absence matters.
    for (const Wrong& w : std::vector<Wrong>{
             {{"ads", "remove", "sale"}, 1},
             {{"ads", "add", "sale", (dir_.Path() / "sale.gif").string(), "/"}, 2},
             {{"ads", "add", "sale", picture.string(), "javascript:alert(1)"}, 2},
             {{"ads", "add", "sale", (dir_.Path() / "missing.png").string(), "/"}, 1},
             {{"ads", "add", "sale"}, 2},
             {{"ads"}, 2}}) {
        VerbRun run = Run(admin::RunAdsVerb, w.words);
        EXPECT_EQ(run.status, w.status) << w.words.size() << " words: " << run.err;
        EXPECT_FALSE(run.err.empty());
    }
}

TEST_F(AdsAndVerbsTest, TheShopMakesProviderAccountsOncePerAddress) {
    VerbRun made = Run(admin::RunProviderUserVerb, {"provider-user", "add", "facebook", "Rina@Example.com", "Rina Wati", "female"});
    ASSERT_EQ(made.status, 0) << made.err;
    nlohmann::json account = nlohmann::json::parse(made.out);
    EXPECT_EQ(account["email"], "rina@example.com");
    EXPECT_EQ(account["gender"], "female");

    EXPECT_EQ(Run(admin::RunProviderUserVerb, {"provider-user", "add", "facebook", "rina@example.com", "Again"}).status, 1);
    // The same address at the other provider is another account.
    EXPECT_EQ(Run(admin::RunProviderUserVerb, {"provider-user", "add", "twitter", "rina@example.com", "Rina"}).status, 0);
    // A dash stands for no address and is stored as an empty one.
    VerbRun noMail = Run(admin::RunProviderUserVerb, {"provider-user", "add", "facebook", "-", "No Mail"});
    EXPECT_EQ(nlohmann::json::parse(noMail.out)["email"], "");

    VerbRun listed = Run(admin::RunProviderUserVerb, {"provider-user", "list", "facebook"});
    // Two lines: Rina and No Mail. Neither the refused second add nor the twitter account may show
    // here.
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 2) << listed.out;
    EXPECT_NE(listed.out.find(account["id"].get<std::string>()), std::string::npos);

    // In order: an unknown provider, a malformed address, a missing name, and a list without its
    // provider.
    for (const auto& words : std::vector<std::vector<std::string>>{{"provider-user", "add", "google", "a@b.c", "A"},
                                                                    {"provider-user", "add", "facebook", "not-an-address", "A"},
                                                                    {"provider-user", "add", "facebook", "a@b.c"},
                                                                    {"provider-user", "list"}})
        EXPECT_EQ(Run(admin::RunProviderUserVerb, words).status, 2) << words.size();
}

} // namespace
} // namespace backend::testing

// The account mails end to end, the way a customer meets them: the backend
// runs, `dunmarel-backend mail` on its data directory prints the mail with its
// link, and a second program (curl, as a browser would) opens that link. The
// verification link marks the address verified, which the next token refresh
// carries; the reset link leads to a page whose form sets a new password.

#include <regex>
#include <vector>

#include "backend/common/Encoding.h"
#include "server_test_support.h"
#include "tests/support/ProgramRun.h"

namespace backend::coretest {
namespace {

const std::string kAccounts = "/identitytoolkit.googleapis.com/v1/accounts:";

class MailedLinks : public ::testing::Test {
protected:
    MailedLinks() {
        BackendOptions options;
        options.dataDir = _dir.Path() / "data";
        options.seedDemoShop = false;
        options.log = [](const std::string&) {};
        _server = std::make_unique<Backend>(options);
        _server->Start();
        _client = std::make_unique<HttpClient>(_server->Port());
    }

    json Accounts(const std::string& method, const json& body) {
        Reply reply = _client->Send("POST", kAccounts + method + "?key=local-api-key", body.dump(),
                                    {{"content-type", "application/json"}});
        json parsed = reply.Json();
        if (reply.status != 200) ADD_FAILURE() << method << ": " << reply.status << " " << reply.body;
        return parsed;
    }

    // The links of every mail, oldest first, as the shop's verb prints them.
    std::vector<std::string> MailedLinksFromTheVerb() {
        auto printed = testsupport::RunCommand(testsupport::BuiltProgram("dunmarel-backend") + " mail --data-dir " +
                                               (_dir.Path() / "data").string() + " 2>&1");
        EXPECT_EQ(printed.status, 0) << printed.output;
        std::vector<std::string> links;
        std::regex link("\"link\": \"([^\"]+)\"");
        for (auto it = std::sregex_iterator(printed.output.begin(), printed.output.end(), link);
             it != std::sregex_iterator(); ++it)
            links.push_back((*it)[1]);
        return links;
    }

    // Opens an address with curl; its HTTP status and the page.
    static testsupport::ProgramResult Curl(const std::string& arguments) {
        return testsupport::RunCommand("curl -s --noproxy '*' -w '\\n%{http_code}' " + arguments + " 2>&1");
    }

    static json Claims(const std::string& idToken) {
        size_t first = idToken.find('.');
        size_t second = idToken.find('.', first + 1);
        auto payload = encoding::FromBase64Url(idToken.substr(first + 1, second - first - 1));
        return payload ? json::parse(*payload, nullptr, false) : json();
    }

    TempDir _dir;
    std::unique_ptr<Backend> _server;
    std::unique_ptr<HttpClient> _client;
};

TEST_F(MailedLinks, TheVerificationLinkOpenedByAnotherProgramVerifiesTheNextRefreshedToken) {
    json account = Accounts("signUp", {{"email", "rina@example.com"}, {"password", "rina-pass"}, {"returnSecureToken", true}});
    ASSERT_TRUE(account.contains("idToken"));
    EXPECT_EQ(Claims(account["idToken"])["email_verified"], false);
    Accounts("sendOobCode", {{"requestType", "VERIFY_EMAIL"}, {"idToken", account["idToken"]}});

    auto links = MailedLinksFromTheVerb();
    ASSERT_EQ(links.size(), 1u);
    ASSERT_EQ(links[0].rfind(_server->BaseUrl() + "/__/auth/action?mode=verifyEmail&oobCode=", 0), 0u) << links[0];

    auto opened = Curl("'" + links[0] + "'");
    EXPECT_NE(opened.output.find("Your email has been verified"), std::string::npos) << opened.output;
    EXPECT_EQ(opened.output.substr(opened.output.rfind('\n') + 1), "200");
    // A second visit finds the code used.
    auto again = Curl("'" + links[0] + "'");
    EXPECT_EQ(again.output.substr(again.output.rfind('\n') + 1), "400") << again.output;

    Reply refreshed = _client->Send("POST", "/securetoken.googleapis.com/v1/token?key=local-api-key",
                                    "grant_type=refresh_token&refresh_token=" +
                                        encoding::PercentEncode(account["refreshToken"].get<std::string>()),
                                    {{"content-type", "application/x-www-form-urlencoded"}});
    ASSERT_EQ(refreshed.status, 200) << refreshed.body;
    EXPECT_EQ(Claims(refreshed.Json()["id_token"])["email_verified"], true);
    EXPECT_EQ(Accounts("lookup", {{"idToken", refreshed.Json()["id_token"]}})["users"][0]["emailVerified"], true);
}

TEST_F(MailedLinks, TheResetLinkLeadsToAPageWhoseFormSetsTheNewPassword) {
    Accounts("signUp", {{"email", "tono@example.com"}, {"password", "old-pass-1"}, {"returnSecureToken", true}});
    Accounts("sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", "tono@example.com"}});
    auto links = MailedLinksFromTheVerb();
    ASSERT_EQ(links.size(), 1u);
    const std::string link = links[0];
    ASSERT_NE(link.find("mode=resetPassword"), std::string::npos) << link;

    auto page = Curl("'" + link + "'");
    EXPECT_NE(page.output.find("tono@example.com"), std::string::npos) << page.output;
    EXPECT_NE(page.output.find("name=\"newPassword\""), std::string::npos) << page.output;

    // The form as a browser posts it: to the page's own address, its hidden fields and the new password.
    std::smatch action, code;
    ASSERT_TRUE(std::regex_search(page.output, action, std::regex("action=\"([^\"]+)\"")));
    ASSERT_TRUE(std::regex_search(page.output, code, std::regex("name=\"oobCode\" value=\"([^\"]+)\"")));
    auto posted = Curl("--data-urlencode mode=resetPassword --data-urlencode 'oobCode=" + code[1].str() +
                       "' --data-urlencode 'newPassword=new pass&2' '" + _server->BaseUrl() + action[1].str() + "'");
    EXPECT_NE(posted.output.find("Password changed"), std::string::npos) << posted.output;

    Reply refused = _client->Send("POST", kAccounts + "signInWithPassword?key=local-api-key",
                                  json{{"email", "tono@example.com"}, {"password", "old-pass-1"}}.dump(),
                                  {{"content-type", "application/json"}});
    EXPECT_EQ(refused.status, 400);
    json signedIn = Accounts("signInWithPassword", {{"email", "tono@example.com"}, {"password", "new pass&2"}});
    EXPECT_TRUE(signedIn.contains("idToken"));
    // Following the mailed link proved the address too.
    EXPECT_EQ(Claims(signedIn["idToken"])["email_verified"], true);
}

} // namespace
} // namespace backend::coretest

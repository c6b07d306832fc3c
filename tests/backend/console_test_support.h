/*
 * Runs a backend on a temporary folder and a manual clock, and talks to it over HTTP as the
 * console's page would. Open signs in and returns the cookie and form token that Call then sends
 * with each request. AdminPut and AdminGet go around the console with the admin secret, so a test
 * can prepare or check the stored data independently.
 */
#pragma once
// A backend with the console for the console's tests: a signed-in session,
// calls with its cookie and form token, the shop's data over the admin
// endpoint, on a clock the test moves.

#include <string>

#include "backend/admin/AdminSecret.h"
#include "backend/console/ConsoleService.h"
#include "server_test_support.h"

namespace backend::consoletest {

using coretest::HttpClient;
using coretest::Reply;
using nlohmann::json;

struct ConsoleSession {
    std::string cookie; // "dunmarel_console=..."
    std::string formToken;
};

class ConsoleBackend {
public:
    ConsoleBackend()
        : clock(std::make_shared<ManualClock>(1'767'000'000'000)),
          backend(dir.Path() / "data", DefaultRulesFile(), json::object(), clock),
          client(backend.Port()),
          secret(admin::ReadSecret(dir.Path() / "data")) {}

    std::filesystem::path DataDir() const { return dir.Path() / "data"; }

    // Works on a copy of the caller's headers and sets the content type last, so a caller cannot
    // override it.
    Reply SignIn(const std::string& presented, const std::map<std::string, std::string>& headers = {}) {
        auto all = headers;
        all["content-type"] = "application/x-www-form-urlencoded";
        return client.Send("POST", "/console/signin", "secret=" + coretest::Encode(presented), all);
    }

    // Signs in with the admin secret and reads the session's form token.
    ConsoleSession Open() {
        Reply signedIn = SignIn(secret);
        EXPECT_EQ(signedIn.status, 303) << signedIn.body;
        const std::string setCookie = signedIn.headers["Set-Cookie"];
        ConsoleSession session;
        // Keeps the name and value and drops the attributes: "dunmarel_console=abc; HttpOnly"
        // becomes "dunmarel_console=abc", the form a Cookie header takes.
        session.cookie = setCookie.substr(0, setCookie.find(';'));
        Reply described = client.Send("GET", "/console/api/session", "", {{"cookie", session.cookie}});
        EXPECT_EQ(described.status, 200) << described.body;
        session.formToken = described.Json().value("formToken", "");
        return session;
    }

    Reply Call(const ConsoleSession& session, const std::string& method, const std::string& path, const std::string& body = "") {
        return client.Send(method, "/console/api/" + path, body,
                           {{"cookie", session.cookie}, {console::kFormTokenHeader, session.formToken},
                            {"content-type", "application/json"}});
    }
    Reply Call(const ConsoleSession& session, const std::string& method, const std::string& path, const json& body) {
        return Call(session, method, path, body.dump());
    }

    void AdminPut(const std::string& path, const json& value) {
        Reply reply = client.Send("PUT", "/.admin/db/" + path, value.dump(), {{"authorization", "Bearer " + secret}});
        ASSERT_EQ(reply.status, 200) << reply.body;
    }
    json AdminGet(const std::string& path) {
        return client.Send("GET", "/.admin/db/" + path, "", {{"authorization", "Bearer " + secret}}).Json();
    }

    // The order of these members matters, as they are initialized from top to bottom: the backend
    // needs the folder and the clock, the client needs the backend's port, and the secret is read
    // from the data folder once the backend has been built.
    coretest::TempDir dir;
    std::shared_ptr<ManualClock> clock;
    coretest::RunningBackend backend;
    HttpClient client;
    std::string secret;
};

} // namespace backend::consoletest

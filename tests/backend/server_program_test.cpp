// The dunmarel-backend program: serve prints its address first, seeds the
// demo shop into an empty data directory, stops cleanly on SIGTERM; the verbs
// work on the same directory with and without it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>

#include "server_test_support.h"
#include "backend/push/ServerKeyFile.h"
#include "tests/support/ProgramRun.h"

namespace backend::coretest {
namespace {

// Runs the built backend program as a separate process and checks what its user sees: standard
// output, exit codes and the state left in the data directory. The first test forks a long-running
// serve process and talks to it over HTTP; the others run verbs to their end through RunProgram.
// Each test has its own TempDir, and that directory is what carries state from one run to the
// next. The tests expect exit code 0 for success, 1 for a verb naming something that does not
// exist and 2 for an incomplete command.
const std::string kProgram = testsupport::BuiltProgram("dunmarel-backend");

// Runs the program to its end; its standard output.
std::string RunProgram(const std::string& arguments, int* exitCode) {
    // Standard error is dropped so that messages cannot mix into output that callers parse as JSON
    // or compare exactly. Nothing is quoted, so an argument holding a space would reach the
    // program as two.
    auto result = testsupport::RunCommand(kProgram + " " + arguments + " 2>/dev/null");
    *exitCode = result.status;
    return result.output;
}

TEST(ProgramTest, ServeSeedsPrintsItsAddressAndStopsOnSigterm) {
    TempDir dir;
    auto data = dir.Path() / "data";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's standard output becomes the pipe's write end. dup2 made a copy, so both
        // original descriptors can be closed before the program starts.
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(kProgram.c_str(), kProgram.c_str(), "serve", "--data-dir", data.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit leaves without running the exit handlers or flushing
        // the buffers copied from the test process.
        _exit(127);
    }
    // The parent has to give up its own write end: while it is open, a child that dies before
    // printing a newline would never cause end of file, and the read loop below would hang.
    close(out[1]);
    std::string line;
    // Reading blocks until the server has printed its first line, so this also serves as the wait
    // for start-up; no sleep is needed before the first request.
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    const std::string prefix = "listening on http://127.0.0.1:";
    // rfind with position 0 matches at the start of the line or not at all, so this is a prefix
    // test. What follows the prefix is the port, which the test cannot know beforehand.
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    auto port = static_cast<std::uint16_t>(std::stoi(line.substr(prefix.size())));

    HttpClient client(port);
    EXPECT_EQ(client.Get("/").status, 200);
    auto catalogue = client.Get("/ShopItemData.json").Json();
    ASSERT_TRUE(catalogue.is_object());
    EXPECT_GE(catalogue.size(), 24u);
    std::set<std::string> categories;
    int favorites = 0;
    for (const auto& [id, item] : catalogue.items()) {
        categories.insert(item["ItemCategory"].get<std::string>());
        favorites += item["Favorite"].get<bool>() ? 1 : 0;
        EXPECT_EQ(item["ItemId"], id);
    }
    EXPECT_EQ(categories, (std::set<std::string>{"Male", "Female"}));
    EXPECT_GT(favorites, 0);
    auto url = catalogue.begin().value()["ItemIconUrl"].get<std::string>();
    // The client already knows host and port, so the stored address is cut down to its path, from
    // "/v0/" on.
    auto picture = client.Get(url.substr(url.find("/v0/")));
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.body.substr(0, 2), std::string("\xFF\xD8")); // a JPEG

    // A verb while the server runs goes through it and is seen at once.
    std::string firstId = catalogue.begin().key();
    int code = 0;
    // The verb names the size by its label, taken from entry 0, so that the read through index 0
    // below looks at the same entry.
    RunProgram("item " + firstId + " stock " +
                   catalogue.begin().value()["SizeQuantity"][0]["Size"].get<std::string>() + " 77 --data-dir " +
                   data.string(),
               &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(client.Get("/ShopItemData/" + firstId + "/SizeQuantity/0/Quantity.json").body, "77");

    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    // The read end stays open until the child has ended, because writing to a pipe without a
    // reader would raise SIGPIPE in the server.
    close(out[0]);
    // A process killed by SIGTERM itself would fail here; the server has to catch the signal and
    // exit normally.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // With no server the verbs open the data directly.
    auto exported = json::parse(RunProgram("catalogue export --data-dir " + data.string(), &code));
    EXPECT_EQ(code, 0);
    // The 77 was written through the server and is read by another process after it ended, so it
    // must have reached the data directory.
    EXPECT_EQ(exported[firstId]["SizeQuantity"][0]["Quantity"], 77);
    RunProgram("order Nope status completed --data-dir " + data.string(), &code);
    EXPECT_EQ(code, 1);
}

TEST(ProgramTest, ClientConfigNamesEveryService) {
    TempDir dir;
    int code = 0;
    // The address ends in a slash here and not in the later runs; the expected values show that it
    // is not doubled when paths are appended.
    auto printed = json::parse(RunProgram("client-config --data-dir " + dir.Path().string() + " --url http://127.0.0.1:8080/", &code));
    EXPECT_EQ(code, 0);
    auto config = printed["Firebase"];
    EXPECT_EQ(config["databaseUrl"], "http://127.0.0.1:8080");
    EXPECT_EQ(config["authUrl"], "http://127.0.0.1:8080/identitytoolkit.googleapis.com/v1");
    EXPECT_EQ(config["functionsUrl"], "http://127.0.0.1:8080/functions");
    EXPECT_FALSE(config["apiKey"].get<std::string>().empty());
    EXPECT_EQ(config["facebookAppId"], "local-facebook-app");
    EXPECT_EQ(config["facebookAuthorizeUrl"], "http://127.0.0.1:8080/facebook/dialog/oauth");
    EXPECT_EQ(config["facebookGraphUrl"], "http://127.0.0.1:8080/facebook/graph");
    EXPECT_EQ(config["twitterClientId"], "local-twitter-client");
    EXPECT_EQ(config["twitterTokenUrl"], "http://127.0.0.1:8080/twitter/2/oauth2/token");
    EXPECT_EQ(config["twitterApiUrl"], "http://127.0.0.1:8080/twitter/api");
    EXPECT_EQ(config["adsUrl"], "http://127.0.0.1:8080/ads");
    // The shop's own application ids are settings too.
    std::ofstream(dir.Path() / "settings.json") << R"({"facebookAppId": "shop-app", "twitterClientId": "shop-client"})";
    auto own = json::parse(RunProgram("client-config --data-dir " + dir.Path().string() + " --url http://127.0.0.1:8080", &code));
    EXPECT_EQ(own["Firebase"]["facebookAppId"], "shop-app");
    EXPECT_EQ(own["Firebase"]["twitterClientId"], "shop-client");
    // The courier key is made once and printed the same every time.
    EXPECT_EQ(printed["CourierManager"]["ApiLink"], "http://127.0.0.1:8080/courier");
    const std::string key = printed["CourierManager"]["ApiKey"];
    // regex_match covers the whole string, so the key is exactly 32 lower-case hex digits.
    EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-f]{32}"))) << key;
    auto again = json::parse(RunProgram("client-config --data-dir " + dir.Path().string() + " --url http://127.0.0.1:8080", &code));
    EXPECT_EQ(again["CourierManager"]["ApiKey"], key);
    RunProgram("client-config", &code);
    EXPECT_EQ(code, 2);
}

TEST(ProgramTest, ClientConfigGivesThePushAddressesAndTheServerKeyToTheShopOnly) {
    TempDir dir;
    int code = 0;
    const std::string args = "client-config --data-dir " + dir.Path().string() + " --url http://127.0.0.1:8080";
    auto customer = json::parse(RunProgram(args, &code))["Firebase"];
    EXPECT_EQ(code, 0);
    EXPECT_EQ(customer["messagingUrl"], "http://127.0.0.1:8080/fcm/send");
    EXPECT_EQ(customer["pushUrl"], "http://127.0.0.1:8080/push/v1");
    EXPECT_FALSE(customer.contains("serverKey")) << "a customer's app holds no key that reaches every device";
    auto shop = json::parse(RunProgram(args + " --shop", &code))["Firebase"];
    EXPECT_EQ(code, 0);
    // A missing field reads as an empty string, which would equal an empty key; the next check
    // rules that out.
    EXPECT_EQ(shop.value("serverKey", ""), push::ReadServerKey(dir.Path()));
    EXPECT_FALSE(shop.value("serverKey", "").empty());
}

TEST(ProgramTest, ChatVerbsAnswerOnTheDataDirectory) {
    TempDir dir;
    const std::string data = " --data-dir " + dir.Path().string();
    struct Case {
        std::string words, output;
        int code;
    };
    const std::vector<Case> cases = {
        {"chat list", "no conversations\n", 0},
        {"chat show nobody@example.com", "", 1},
        {"chat reply nobody@example.com Hello there", "", 1},
        {"chat reply", "", 2},
        {"chat", "", 2},
    };
    for (const auto& c : cases) {
        int code = 0;
        EXPECT_EQ(RunProgram(c.words + data, &code), c.output) << c.words;
        EXPECT_EQ(code, c.code) << c.words;
    }
}

} // namespace
} // namespace backend::coretest

// Every acknowledged write survives a restart: a clean stop, a restart after
// many snapshots, and a process killed with SIGKILL mid-run.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "server_test_support.h"

namespace backend::coretest {
namespace {

TEST(DurabilityTest, RestartServesTheAcknowledgedWrites) {
    TempDir dir;
    auto rules = WriteRules(dir.Path());
    // A tiny snapshot threshold, so the restart reads a snapshot plus the writes after it.
    json settings = {{"databaseCheckpointBytes", 256}};
    // Mirrors in memory what the acknowledged requests should leave, and is compared with the
    // whole node after the restart.
    json expected = json::object();
    {
        RunningBackend backend(dir.Path() / "data", rules, settings);
        HttpClient client(backend.Port());
        for (int i = 0; i < 60; ++i) {
            std::string key = "k" + std::to_string(i);
            ASSERT_EQ(client.Put("/open/d/" + key + ".json", R"({"n": )" + std::to_string(i) + "}").status, 200);
            expected[key] = {{"n", i}};
        }
        // In a PATCH a key may be a path and null deletes: "k1/n" changes one leaf under k1, and
        // k2 goes away.
        ASSERT_EQ(client.Send("PATCH", "/open/d.json", R"({"k1/n": 100, "k2": null})").status, 200);
        expected["k1"]["n"] = 100;
        expected.erase("k2");
        ASSERT_EQ(client.Send("DELETE", "/open/d/k3.json").status, 200);
        expected.erase("k3");
    }
    // The first backend was stopped at the end of the block above, so its data directory is free.
    // With k2 and k3 deleted, 58 of the 60 keys must come back.
    RunningBackend again(dir.Path() / "data", rules, settings);
    HttpClient client(again.Port());
    EXPECT_EQ(client.Get("/open/d.json").Json(), expected);
}

TEST(DurabilityTest, KilledWithSigkillLosesNoAcknowledgedWrite) {
    TempDir dir;
    auto rules = WriteRules(dir.Path());
    auto data = dir.Path() / "data";
    // Carries the port from the child, which picks it at start, to the parent.
    int portPipe[2];
    ASSERT_EQ(pipe(portPipe), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child never leaves this block: it serves until it is killed, so it does not go on to run
    // the parent's half of the test.
    if (child == 0) {
        close(portPipe[0]);
        BackendOptions options;
        options.dataDir = data;
        options.rulesFile = rules;
        options.seedDemoShop = false;
        options.log = [](const std::string&) {};
        static Backend backend(options);
        backend.Start();
        std::uint16_t port = backend.Port();
        // _exit skips the exit handlers and static destructors that the child inherited from the
        // test process.
        if (write(portPipe[1], &port, sizeof port) != sizeof port) _exit(3);
        for (;;) pause();
    }
    // With the parent's own write end closed, a child that dies early makes the read below return
    // 0 instead of blocking forever.
    close(portPipe[1]);
    std::uint16_t port = 0;
    // Also waits for the server to be up, since the child writes the port only after Start() has
    // returned.
    ASSERT_EQ(read(portPipe[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    close(portPipe[0]);

    int acknowledged = 0;
    {
        HttpClient client(port);
        // Each PUT waits for its reply, so the count covers writes the server has confirmed.
        for (int i = 0; i < 300; ++i) {
            auto reply = client.Put("/open/cart/c" + std::to_string(i) + ".json",
                                    R"({"UserId": "u", "Lines": [1, 2, 3]})");
            if (reply.status != 200) break;
            ++acknowledged;
        }
        // A burst sent without waiting for replies, killed while in flight.
        for (int i = 300; i < 400; ++i) {
            http::request<http::string_body> request(http::verb::put, "/open/cart/c" + std::to_string(i) + ".json", 11);
            request.set(http::field::host, "127.0.0.1");
            request.body() = R"({"UserId": "u"})";
            request.prepare_payload();
            // Goes straight to the socket and reads no reply, so some of these requests may be
            // unread, half done or stored when the signal arrives.
            http::write(client.Stream(), request);
        }
        // SIGKILL cannot be caught: no destructor or final flush runs in the child, and only what
        // already reached the files can be found again.
        kill(child, SIGKILL);
    }
    int status = 0;
    // Waits until the child is really gone before its data directory is opened again.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Checked only after the child has been killed and reaped, so a failure here leaves no server
    // running.
    ASSERT_EQ(acknowledged, 300);

    RunningBackend reopened(data, rules);
    HttpClient client(reopened.Port());
    auto carts = client.Get("/open/cart.json").Json();
    for (int i = 0; i < acknowledged; ++i)
        EXPECT_EQ(carts["c" + std::to_string(i)], json::parse(R"({"UserId": "u", "Lines": [1, 2, 3]})")) << i;
    // Writes that were never acknowledged may or may not be there, but whole.
    for (int i = 300; i < 400; ++i) {
        auto key = "c" + std::to_string(i);
        if (carts.contains(key)) {
            EXPECT_EQ(carts[key], json::parse(R"({"UserId": "u"})"));
        }
    }
}

} // namespace
} // namespace backend::coretest

// Every acknowledged write survives a restart: a clean stop, a restart after
// many snapshots, and a process killed with SIGKILL mid-run, from one client
// and from many at once.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "server_test_support.h"

namespace backend::coretest {
namespace {

struct Child {
    pid_t pid = -1;
    std::uint16_t port = 0;
};

// A backend in a child process (so that it can be killed), serving `data`.
// Fork before the test starts threads of its own.
Child StartBackendProcess(const std::filesystem::path& data, const std::filesystem::path& rules,
                          json settings = json::object()) {
    int portPipe[2];
    EXPECT_EQ(pipe(portPipe), 0);
    Child child;
    child.pid = fork();
    EXPECT_GE(child.pid, 0);
    if (child.pid == 0) {
        close(portPipe[0]);
        BackendOptions options;
        options.dataDir = data;
        options.rulesFile = rules;
        options.seedDemoShop = false;
        options.settings = settings;
        options.log = [](const std::string&) {};
        static Backend backend(options);
        backend.Start();
        std::uint16_t port = backend.Port();
        if (write(portPipe[1], &port, sizeof port) != sizeof port) _exit(3);
        for (;;) pause();
    }
    close(portPipe[1]);
    EXPECT_EQ(read(portPipe[0], &child.port, sizeof child.port), static_cast<ssize_t>(sizeof child.port));
    close(portPipe[0]);
    return child;
}

void Kill(const Child& child) {
    kill(child.pid, SIGKILL);
    int status = 0;
    waitpid(child.pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
}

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
    const Child child = StartBackendProcess(data, rules);
    const std::uint16_t port = child.port;

    int acknowledged = 0;
    {
        HttpClient client(port);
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
            http::write(client.Stream(), request);
        }
        Kill(child);
    }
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

// Many clients at once: their writes go through group commits (and, with a
// tiny snapshot threshold, through many snapshots and fresh logs), their
// replies through the sender threads; the kill comes while all are writing.
TEST(DurabilityTest, KilledUnderLoadFromManyClientsLosesNoAcknowledgedWrite) {
    TempDir dir;
    auto rules = WriteRules(dir.Path());
    auto data = dir.Path() / "data";
    const Child child = StartBackendProcess(data, rules, {{"databaseCheckpointBytes", 16384}});

    constexpr int kClients = 8;
    std::vector<int> acknowledged(kClients, 0); // writes 0 to n - 1 of each client were answered
    std::atomic<int> total{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            try {
                HttpClient client(child.port);
                for (int i = 0;; ++i) {
                    auto reply = client.Put("/open/load/c" + std::to_string(c) + "/w" + std::to_string(i) + ".json",
                                            R"({"client": )" + std::to_string(c) + R"(, "n": )" + std::to_string(i) + "}");
                    if (reply.status != 200) return;
                    acknowledged[c] = i + 1;
                    ++total;
                }
            } catch (const std::exception&) {
                // the server is gone
            }
        });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (total < 1000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Kill(child);
    for (auto& t : clients) t.join();
    ASSERT_GE(total.load(), 1000);

    RunningBackend reopened(data, rules);
    HttpClient client(reopened.Port());
    auto load = client.Get("/open/load.json").Json();
    for (int c = 0; c < kClients; ++c) {
        const auto& writes = load["c" + std::to_string(c)];
        for (int i = 0; i < acknowledged[c]; ++i)
            ASSERT_EQ(writes["w" + std::to_string(i)], json({{"client", c}, {"n", i}})) << c << "/" << i;
        // The one in flight when the kill came may be there, but whole.
        ASSERT_LE(writes.size(), static_cast<std::size_t>(acknowledged[c] + 1)) << c;
    }
}

} // namespace
} // namespace backend::coretest

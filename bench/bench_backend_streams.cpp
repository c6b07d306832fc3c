// Event streams: 5,000 concurrent streams held by the server's one network
// thread, 1,000 of them on one node; each write to that node must reach all
// 1,000 listeners. Reports the delivery latency (write sent -> event read)
// percentiles. Anchor in the same run: redis-server SET + PUBLISH to 1,000
// subscribers of one channel.
//
// The database's socket protocol in the same run: the same 5,000
// connections as WebSockets, 1,000 of them listening on the node, and the
// same write; then 10,000 idle socket connections held by the backend
// program, with its resident memory before and after.
//
// Push delivery in the same run: 10,000 registered devices, each holding its
// delivery stream, and 1,000 pushes a second through the send endpoint, each
// to another device; the latency is send -> push read on the device's stream.

#include <sys/epoll.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>

#include <benchmark/benchmark.h>

#include "backend/push/ServerKeyFile.h"
#include "bench_backend_program.h"
#include "bench_backend_support.h"

using namespace benchsupport;

namespace {

constexpr int kListeners = 1000;
constexpr int kStreams = 5000;
constexpr int kReaders = 8;

// Wall-clock nanoseconds: 19 digits, as the Redis marker below expects.
std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Reads the listeners' sockets on a few threads; every payload carries the
// send time after `marker`; records one latency per delivered payload.
class Receivers {
public:
    Receivers(std::vector<int> fds, std::string marker) : _marker(std::move(marker)), _fds(std::move(fds)) {
        for (int r = 0; r < kReaders; ++r) {
            int ep = epoll_create1(0);
            for (std::size_t i = static_cast<std::size_t>(r); i < _fds.size(); i += kReaders) {
                epoll_event event{};
                event.events = EPOLLIN;
                event.data.u64 = i;
                epoll_ctl(ep, EPOLL_CTL_ADD, _fds[i], &event);
            }
            _epolls.push_back(ep);
        }
        _buffers.resize(_fds.size());
        _samples.resize(kReaders);
        for (int r = 0; r < kReaders; ++r) _threads.emplace_back([this, r] { Run(r); });
    }
    ~Receivers() {
        _stop = true;
        for (auto& t : _threads)
            if (t.joinable()) t.join();
        for (int ep : _epolls) ::close(ep);
    }
    // Waits until `count` payloads have arrived in total.
    bool WaitFor(std::size_t count) {
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (_count.load(std::memory_order_acquire) < count) {
            if (Clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }
    // After the readers stopped: every latency seen.
    std::vector<double> Samples() {
        _stop = true;
        for (auto& t : _threads)
            if (t.joinable()) t.join();
        std::vector<double> all;
        for (const auto& samples : _samples) all.insert(all.end(), samples.begin(), samples.end());
        return all;
    }

private:
    void Run(int r) {
        epoll_event events[256];
        char chunk[8192];
        while (!_stop) {
            int n = epoll_wait(_epolls[static_cast<std::size_t>(r)], events, 256, 50);
            for (int e = 0; e < n; ++e) {
                std::size_t i = events[e].data.u64;
                ssize_t got = ::recv(_fds[i], chunk, sizeof chunk, 0);
                if (got <= 0) continue;
                std::string& buffer = _buffers[i];
                buffer.append(chunk, static_cast<std::size_t>(got));
                std::vector<double> found;
                found.reserve(4);
                std::size_t at;
                while ((at = buffer.find(_marker)) != std::string::npos) {
                    std::size_t start = at + _marker.size();
                    std::size_t end = start;
                    while (end < buffer.size() && std::isdigit(static_cast<unsigned char>(buffer[end]))) ++end;
                    if (end == buffer.size()) break; // the number is not complete yet
                    std::int64_t sent = std::strtoll(buffer.c_str() + start, nullptr, 10);
                    found.push_back(static_cast<double>(NowNs() - sent) / 1e6);
                    buffer.erase(0, end);
                }
                if (buffer.size() > 4096) buffer.erase(0, buffer.size() - 256);
                if (!found.empty()) {
                    auto& mine = _samples[static_cast<std::size_t>(r)];
                    mine.insert(mine.end(), found.begin(), found.end());
                    _count.fetch_add(found.size(), std::memory_order_release);
                }
            }
        }
    }

    std::string _marker;
    std::vector<int> _fds;
    std::vector<std::string> _buffers;
    std::vector<int> _epolls;
    std::vector<std::thread> _threads;
    std::atomic<bool> _stop{false};
    std::atomic<std::size_t> _count{0};
    std::vector<std::vector<double>> _samples; // one list per reader thread
};

void Report(benchmark::State& state, const std::vector<double>& samples) {
    state.counters["p50_ms"] = Percentile(samples, 0.50);
    state.counters["p99_ms"] = Percentile(samples, 0.99);
    state.counters["max_ms"] = Percentile(samples, 1.0);
    state.counters["deliveries"] = static_cast<double>(samples.size());
}

// Args: 0 when every write is synced to disk before it is sent on (the
// default), 1 for "databaseSync": "normal" (committed, not synced), to show
// the share of the sync; then the number of stream writer threads.
void BM_StreamFanout(benchmark::State& state) {
    BenchBackend backend(nlohmann::json{{"databaseSync", state.range(0) ? "normal" : "full"},
                                        {"streamThreads", state.range(1)}});
    HttpConnection writer(backend.Port());
    writer.Call(HttpConnection::Request("PUT", "/room.json", R"({"t": 0})"));
    std::vector<int> all;
    std::vector<int> listeners;
    for (int i = 0; i < kStreams; ++i) {
        int fd = OpenStream(backend.Port(), i < kListeners ? "/room.json" : "/other/s" + std::to_string(i) + ".json");
        all.push_back(fd);
        if (i < kListeners) listeners.push_back(fd);
    }
    // Let every stream get its header and first put before measuring.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int fd : all) {
        char drain[8192];
        while (::recv(fd, drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
    }
    Receivers receivers(listeners, "\"path\":\"/t\",\"data\":");
    std::size_t expected = 0;
    for (auto _ : state) {
        writer.Call(HttpConnection::Request("PUT", "/room/t.json?print=silent", std::to_string(NowNs())));
        expected += kListeners;
        if (!receivers.WaitFor(expected)) {
            state.SkipWithError("a listener missed a write");
            break;
        }
    }
    Report(state, receivers.Samples());
    state.counters["streams"] = kStreams;
    state.counters["writer_threads"] = static_cast<double>(state.range(1));
    for (int fd : all) ::close(fd);
}
// A socket of the database's protocol over a plain socket: the upgrade,
// then requests as masked text frames (the mask of zeros leaves the text as
// it is); the server's frames are not masked, so its messages can be found
// in the bytes read as they are.
int OpenDatabaseSocket(std::uint16_t port) {
    int fd = Connect(port);
    SendAll(fd, "GET /.ws?v=5&ns=bench HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    return fd;
}

void SendSocketText(int fd, const std::string& text) {
    std::string frame(1, '\x81');
    if (text.size() < 126) {
        frame += static_cast<char>(0x80 | text.size());
    } else {
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>((text.size() >> 8) & 0xff);
        frame += static_cast<char>(text.size() & 0xff);
    }
    frame.append(4, '\0');
    SendAll(fd, frame + text);
}

void Listen(int fd, const std::string& path) {
    SendSocketText(fd, R"({"t":"d","d":{"r":1,"a":"q","b":{"p":")" + path + R"(","h":""}}})");
}

void Drain(const std::vector<int>& fds) {
    for (int fd : fds) {
        char drain[8192];
        while (::recv(fd, drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
    }
}

// As BM_StreamFanout, through the socket protocol; the write itself is the
// same REST PUT.
void BM_SocketFanout(benchmark::State& state) {
    BenchBackend backend(nlohmann::json{{"databaseSync", state.range(0) ? "normal" : "full"},
                                        {"streamThreads", state.range(1)}});
    HttpConnection writer(backend.Port());
    writer.Call(HttpConnection::Request("PUT", "/room.json", R"({"t": 0})"));
    std::vector<int> all;
    std::vector<int> listeners;
    for (int i = 0; i < kStreams; ++i) all.push_back(OpenDatabaseSocket(backend.Port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Drain(all);
    for (int i = 0; i < kStreams; ++i) {
        Listen(all[static_cast<std::size_t>(i)], i < kListeners ? "/room" : "/other/s" + std::to_string(i));
        if (i < kListeners) listeners.push_back(all[static_cast<std::size_t>(i)]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Drain(all);
    Receivers receivers(listeners, "\"p\":\"room/t\",\"d\":");
    std::size_t expected = 0;
    for (auto _ : state) {
        writer.Call(HttpConnection::Request("PUT", "/room/t.json?print=silent", std::to_string(NowNs())));
        expected += kListeners;
        if (!receivers.WaitFor(expected)) {
            state.SkipWithError("a listener missed a write");
            break;
        }
    }
    Report(state, receivers.Samples());
    state.counters["sockets"] = kStreams;
    state.counters["writer_threads"] = static_cast<double>(state.range(1));
    for (int fd : all) ::close(fd);
}
BENCHMARK(BM_SocketFanout)->Args({0, 1})->Args({0, 2})->Args({0, 4})->Args({1, 2})->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_StreamFanout)->Args({0, 1})->Args({0, 2})->Args({0, 4})->Args({1, 2})->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RedisPublishFanout(benchmark::State& state) {
    auto redis = RedisServer::Start(false);
    if (!redis) {
        state.SkipWithError("redis-server is not installed (scripts/bench installs it)");
        return;
    }
    std::vector<int> subscribers;
    for (int i = 0; i < kListeners; ++i) {
        int fd = Connect(redis->Port());
        SendAll(fd, RedisCommand({"SUBSCRIBE", "room"}));
        subscribers.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int fd : subscribers) {
        char drain[8192];
        while (::recv(fd, drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
    }
    Receivers receivers(subscribers, "message\r\n$4\r\nroom\r\n$19\r\n");
    RedisConnection writer(redis->Port());
    std::size_t expected = 0;
    for (auto _ : state) {
        std::string now = std::to_string(NowNs());
        writer.Call(RedisCommand({"SET", "room/t", now}));
        writer.Call(RedisCommand({"PUBLISH", "room", now}));
        expected += kListeners;
        if (!receivers.WaitFor(expected)) {
            state.SkipWithError("a subscriber missed a message");
            break;
        }
    }
    Report(state, receivers.Samples());
    for (int fd : subscribers) ::close(fd);
}
BENCHMARK(BM_RedisPublishFanout)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

constexpr int kDevices = 10000;
constexpr int kPushesPerSecond = 1000;
constexpr int kPushes = 5000;
constexpr int kSenders = 4;

std::string SendRequest(const std::string& serverKey, const std::string& token, std::int64_t sentNs) {
    const std::string body = "{\"to\":\"" + token + "\",\"data\":{\"t\":\"" + std::to_string(sentNs) + "\"}}";
    return "POST /fcm/send HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nAuthorization: key=" +
           serverKey + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void BM_PushDelivery(benchmark::State& state) {
    RaiseFileLimit();
    BackendProgram backend;
    const std::string serverKey = backend::push::ReadServerKey(backend.DataDir());
    std::vector<std::string> tokens;
    {
        HttpConnection registrar(backend.Port());
        for (int i = 0; i < kDevices; ++i) {
            char installation[17];
            std::snprintf(installation, sizeof installation, "%016x", i + 1);
            std::string body;
            registrar.Call(HttpConnection::Request("POST", "/push/v1/register?key=local-api-key",
                                                   std::string("{\"installationId\":\"") + installation + "\"}"),
                           &body);
            tokens.push_back(nlohmann::json::parse(body).value("token", ""));
        }
    }
    std::vector<int> devices;
    for (const auto& token : tokens) devices.push_back(OpenStream(backend.Port(), "/push/v1/stream?token=" + token));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    for (int fd : devices) {
        char drain[8192];
        while (::recv(fd, drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
    }
    Receivers receivers(devices, "\"data\":{\"t\":\"");
    std::atomic<int> refused{0};
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::vector<std::thread> senders;
        for (int s = 0; s < kSenders; ++s) {
            senders.emplace_back([&, s] {
                HttpConnection sender(backend.Port());
                // Sender s sends pushes s, s + kSenders, ... each at its own moment of the even pace.
                for (int i = s; i < kPushes; i += kSenders) {
                    std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * i / kPushesPerSecond));
                    const std::string& token = tokens[static_cast<std::size_t>(i) % tokens.size()];
                    std::string reply;
                    if (sender.Call(SendRequest(serverKey, token, NowNs()), &reply) != 200 ||
                        reply.find("\"success\":1") == std::string::npos)
                        refused.fetch_add(1);
                }
            });
        }
        for (auto& sender : senders) sender.join();
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!receivers.WaitFor(static_cast<std::size_t>(kPushes))) state.SkipWithError("a device missed a push");
    }
    Report(state, receivers.Samples());
    state.counters["devices"] = kDevices;
    state.counters["pushes_per_s"] = kPushes / seconds;
    state.counters["refused"] = refused.load();
    for (int fd : devices) ::close(fd);
}
BENCHMARK(BM_PushDelivery)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

constexpr int kIdleSockets = 10000;

// 10,000 socket connections that each listen on a node of their own and
// then stay idle: the backend program's resident memory before they open,
// once they are open, and after they idled a while (it must not grow).
void BM_IdleSockets(benchmark::State& state) {
    RaiseFileLimit();
    BackendProgram backend(R"({"rules": {"idle": {".read": true}}})");
    std::vector<int> sockets;
    const double before = backend.RssMB();
    double open = 0, idle = 0;
    for (auto _ : state) {
        for (int i = 0; i < kIdleSockets; ++i) {
            int fd = OpenDatabaseSocket(backend.Port());
            Listen(fd, "/idle/n" + std::to_string(i));
            sockets.push_back(fd);
            if (i % 500 == 499) Drain(sockets);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Drain(sockets);
        open = backend.RssMB();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        Drain(sockets);
        idle = backend.RssMB();
    }
    // Every connection still answers: a ping gets its pong.
    int answered = 0;
    for (int fd : sockets) SendSocketText(fd, R"({"t":"c","d":{"t":"p","d":{}}})");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (int fd : sockets) {
        char reply[512];
        ssize_t n = ::recv(fd, reply, sizeof reply, MSG_DONTWAIT);
        if (n > 0 && std::string(reply, static_cast<std::size_t>(n)).find("\"t\":\"o\"") != std::string::npos) ++answered;
    }
    state.counters["sockets"] = kIdleSockets;
    state.counters["answered"] = answered;
    state.counters["rss_before_MB"] = before;
    state.counters["rss_open_MB"] = open;
    state.counters["rss_idle_MB"] = idle;
    state.counters["KB_per_socket"] = (open - before) * 1024.0 / kIdleSockets;
    for (int fd : sockets) ::close(fd);
}
BENCHMARK(BM_IdleSockets)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

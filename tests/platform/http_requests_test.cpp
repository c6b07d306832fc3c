/*
 * Checks plain HTTP requests, each answered once as a whole, against loopback servers, both
 * through a callback (Start) and through a task (Send). A request leaves as soon as it is started,
 * but its answer is handed over inside a scene pump on the main thread, so the tests keep running
 * frames until the result is there. An HTTP error status counts as a completed answer, while
 * transport failures fault the task. The last tests tie the client to its Scene: one for each
 * scene, gone when the scene ends, and holding the clock to real time while a request is out.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/runner/HeadlessRunner.h"
#include "tests/platform/HttpTestRun.h"

using platform::HttpMethod;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {

class HttpRequests : public ::testing::Test, protected HttpTestRun {};

// Echoes the request back: "METHOD TARGET|content-type|x-probe|body".
loopback::Server EchoServer() {
    // A header the request lacks leaves its field empty: a GET of /items?id=7 with X-Probe "yes"
    // and no body comes back as "GET /items?id=7||yes|".
    return loopback::Server([](const loopback::ReceivedRequest& r, loopback::Connection& c) {
        std::string body = r.Method + " " + r.Target + "|" + r.Header("Content-Type") + "|" + r.Header("X-Probe") + "|" + r.Body;
        c.Write(loopback::Reply(200, body, "text/plain", "X-Answer: 42\r\n"));
    });
}

TEST_F(HttpRequests, GetWithHeadersDeliversStatusHeadersAndBodyInsideThePump) {
    auto server = EchoServer();
    HttpResponse got;
    bool done = false, inFrame = false;
    auto mainThread = std::this_thread::get_id();
    std::thread::id callbackThread;
    Http.Start(HttpRequest::Get(server.Url("/items?id=7")).WithHeader("X-Probe", "yes"), [&](const HttpResponse& r) {
        got = r;
        done = true;
        // Frame state and thread are read inside the callback, since after RunUntil returns they
        // would no longer tell where the delivery took place.
        inFrame = Scene.InFrame();
        callbackThread = std::this_thread::get_id();
    });
    ASSERT_TRUE(RunUntil([&] { return done; }));
    EXPECT_EQ(got.Status, 200);
    EXPECT_EQ(got.Error, "");
    EXPECT_EQ(got.Body, "GET /items?id=7||yes|");
    EXPECT_EQ(got.Header("x-answer").value_or(""), "42");
    EXPECT_TRUE(got.IsSuccess());
    EXPECT_TRUE(inFrame);
    EXPECT_EQ(callbackThread, mainThread);
    EXPECT_EQ(Http.ActiveCount(), 0u);
    EXPECT_FALSE(Http.HasOutstanding());
}

// A request goes out when it is started, not a frame later at the next pump;
// its answer still waits for a pump.
TEST_F(HttpRequests, ARequestReachesTheServerBeforeTheNextPump) {
    auto server = EchoServer();
    // Waits by sleeping, up to 200 times 5 ms, without running a frame. If the count is reached,
    // the request went out with no help from a pump.
    auto arrived = [&](std::size_t count) {
        for (int i = 0; i < 200 && server.Requests().size() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return server.Requests().size() >= count;
    };
    auto task = Http.Send(HttpRequest::Get(server.Url("/at-once")));
    EXPECT_TRUE(arrived(1));
    // Leaves time for the reply to reach the client. The task must still be open, because no frame
    // has run to deliver it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(task.IsCompleted());
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
    EXPECT_EQ(task.Result().Body, "GET /at-once|||");

    // Started from a callback inside a pump, too.
    engine::Task<HttpResponse> second;
    std::size_t seenInCallback = 0;
    Http.Start(HttpRequest::Get(server.Url("/first")), [&](const HttpResponse&) {
        second = Http.Send(HttpRequest::Get(server.Url("/from-callback")));
        // The third request is the one just sent, after /at-once and /first. Waiting here blocks
        // the pump, so it can only arrive if Send gets it onto the wire by itself. On failure the
        // real count is recorded for the message.
        seenInCallback = arrived(3) ? 3 : server.Requests().size();
    });
    ASSERT_TRUE(RunUntil([&] { return second.IsCompleted(); }));
    EXPECT_EQ(seenInCallback, 3u);
    EXPECT_EQ(second.Result().Body, "GET /from-callback|||");
}

TEST_F(HttpRequests, FormBodyAndEveryMethodReachTheServer) {
    auto server = EchoServer();
    // The values hold characters that would break a form body if sent raw. In the expected text
    // the space becomes %20, & becomes %26, = becomes %3D, / becomes %2F, and ü becomes its two
    // UTF-8 bytes, %C3%BC.
    auto form = HttpRequest::PostForm(server.Url("/cost"), {{"origin", "501"}, {"courier", "jne & pos"}, {"note", "a=b/ü"}});
    form.WithHeader("key", "k1");
    auto task = Http.Send(form);
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(task.Result().Body,
              "POST /cost|application/x-www-form-urlencoded||origin=501&courier=jne%20%26%20pos&note=a%3Db%2F%C3%BC");
    // The echo carries only Content-Type and X-Probe, so this header is looked up in what the
    // server recorded.
    EXPECT_EQ(server.Requests().back().Header("key"), "k1");

    // Expected echoes for the other methods. An empty POST must still send its content type, and a
    // GET may carry a body. The three raw bytes begin with a zero, so the expected string is built
    // with an explicit length of 3.
    struct Case {
        HttpRequest request;
        std::string expected;
    };
    std::vector<Case> cases = {
        {HttpRequest::Put(server.Url("/a.json"), "{\"x\":1}", "application/json"), "PUT /a.json|application/json||{\"x\":1}"},
        {HttpRequest::Patch(server.Url("/a.json"), "{\"y\":2}", "application/json"), "PATCH /a.json|application/json||{\"y\":2}"},
        {HttpRequest::Delete(server.Url("/a.json")), "DELETE /a.json|||"},
        {HttpRequest::Post(server.Url("/empty"), "", "text/plain"), "POST /empty|text/plain||"},
        {HttpRequest::Get(server.Url("/bin")).WithBytes({0, 1, 255}, "application/octet-stream"),
         std::string("GET /bin|application/octet-stream||") + std::string("\0\1\xFF", 3)},
    };
    for (auto& c : cases) {
        auto t = Http.Send(c.request);
        ASSERT_TRUE(RunUntil([&] { return t.IsCompleted(); }));
        ASSERT_TRUE(t.IsCompletedSuccessfully()) << c.expected;
        EXPECT_EQ(t.Result().Body, c.expected);
    }
}

// Having an answer and having a good answer are separate: a 500 leaves the task successful with
// its body readable, and only IsSuccess on the result turns false.
TEST_F(HttpRequests, ErrorStatusCompletesTheTaskAndIsNoNetworkFailure) {
    loopback::Server server([](const loopback::ReceivedRequest&, loopback::Connection& c) {
        c.Write(loopback::Reply(500, "{\"error\":\"boom\"}", "application/json"));
    });
    auto task = Http.Send(HttpRequest::Get(server.Url("/x")));
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(task.Result().Status, 500);
    EXPECT_EQ(task.Result().Body, "{\"error\":\"boom\"}");
    EXPECT_FALSE(task.Result().NetworkFailed());
    EXPECT_FALSE(task.Result().IsSuccess());
}

TEST_F(HttpRequests, NetworkFailuresFaultTheTaskWithTheTransportMessageAndNoCode) {
    loopback::Server garbage([](const loopback::ReceivedRequest&, loopback::Connection& c) {
        c.Write("this is not HTTP at all\r\n\r\n");
    });
    loopback::Server cut([](const loopback::ReceivedRequest&, loopback::Connection& c) {
        // Announces 100 bytes, sends 10 and closes.
        c.Write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly ten b");
    });
    // Returns without writing, so the client sees the connection close before any status line.
    loopback::Server silentClose([](const loopback::ReceivedRequest&, loopback::Connection&) {});
    struct Case {
        std::string name, url;
    };
    std::vector<Case> cases = {
        {"closed port", "http://127.0.0.1:" + std::to_string(loopback::ClosedPort()) + "/"},
        {"garbage", garbage.Url()},
        {"cut reply", cut.Url()},
        {"closed without reply", silentClose.Url()},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = Http.Send(HttpRequest::Get(c.url));
        ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        ASSERT_TRUE(task.IsFaulted());
        auto failures = task.Exception()->Flatten();
        // Each kind of failure gives exactly one entry, with a message but no code, so callers can
        // tell them apart by the text alone.
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_FALSE(failures[0].Code.has_value());
        EXPECT_FALSE(failures[0].Message.empty());
    }

    // The callback form keeps what arrived before the cut.
    HttpResponse got;
    bool done = false;
    // Unlike the faulted task, the callback gets the partial response: status 200 and the ten
    // bytes, with NetworkFailed set. A status of 200 therefore does not prove a complete body.
    Http.Start(HttpRequest::Get(cut.Url()), [&](const HttpResponse& r) {
        got = r;
        done = true;
    });
    ASSERT_TRUE(RunUntil([&] { return done; }));
    EXPECT_TRUE(got.NetworkFailed());
    EXPECT_EQ(got.Status, 200);
    EXPECT_EQ(got.Body, "only ten b");
}

TEST_F(HttpRequests, TimeOutFaultsTheTaskAndHoldsRealTimeUntilThen) {
    loopback::Server never([](const loopback::ReceivedRequest&, loopback::Connection& c) { c.Sleep(std::chrono::seconds(30)); });
    auto started = std::chrono::steady_clock::now();
    auto task = Http.Send(HttpRequest::Get(never.Url("/slow")).WithTimeout(0.3));
    // Already true straight after Send, before any frame. If the clock could run fast here, app
    // time would race ahead of the server and the time-out.
    EXPECT_TRUE(Scene.NeedsRealTime());
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The window runs from 10 ms under the 0.3 s time-out, for clock differences, to 5 s, far
    // below the server's 30 s sleep.
    EXPECT_GE(waited, 0.29);
    EXPECT_LT(waited, 5.0);
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_NE(task.Exception()->Message().find("timed out"), std::string::npos) << task.Exception()->Message();
    EXPECT_FALSE(task.Exception()->Flatten()[0].Code.has_value());
    EXPECT_FALSE(Scene.NeedsRealTime());
}

TEST_F(HttpRequests, CancelEndsTheRequestAtOnce) {
    loopback::Server never([](const loopback::ReceivedRequest&, loopback::Connection& c) { c.WaitForClientClose(); });
    auto task = Http.Send(HttpRequest::Get(never.Url("/a")));
    bool called = false;
    auto id = Http.Start(HttpRequest::Get(never.Url("/b")), [&](const HttpResponse&) { called = true; });
    // Both requests must have reached the server first, so that the cancels act on live
    // connections and the server has two closes to count.
    ASSERT_TRUE(RunUntil([&] { return never.Requests().size() == 2; }));

    EXPECT_TRUE(Http.Cancel(task));
    EXPECT_TRUE(Http.Cancel(id));
    // The first cancel already ended this request, so the id no longer matches a running one.
    EXPECT_FALSE(Http.Cancel(id));
    // The task is canceled by the call itself; no frame runs between the cancel and this check.
    EXPECT_TRUE(task.IsCanceled());
    EXPECT_EQ(Http.ActiveCount(), 0u);
    EXPECT_FALSE(Scene.NeedsRealTime());
    ASSERT_TRUE(RunUntil([&] { return never.ClientCloses() == 2; }));
    // Some more frames, so that a callback wrongly kept for the canceled request would get its
    // chance to run.
    RunFor(0.05);
    EXPECT_FALSE(called);
}

// Both calls change the client's set of requests while the pump is still delivering from it, so
// delivery must cope with entries that vanish or appear during a callback.
TEST_F(HttpRequests, ACallbackMayStartAndCancelRequestsWhileThePumpDelivers) {
    auto server = EchoServer();
    loopback::Server never([](const loopback::ReceivedRequest&, loopback::Connection& c) { c.WaitForClientClose(); });
    auto hanging = Http.Send(HttpRequest::Get(never.Url("/hang")));
    std::string second;
    Http.Start(HttpRequest::Get(server.Url("/first")), [&](const HttpResponse&) {
        Http.Cancel(hanging);
        Http.Start(HttpRequest::Get(server.Url("/second")), [&](const HttpResponse& r) { second = r.Body; });
    });
    // Becomes non-empty only when the request started inside the callback has been answered in its
    // turn.
    ASSERT_TRUE(RunUntil([&] { return !second.empty(); }));
    EXPECT_EQ(second, "GET /second|||");
    EXPECT_TRUE(hanging.IsCanceled());
}

TEST(HttpClientScene, OneClientPerSceneEndingWithItsScene) {
    loopback::Server never([](const loopback::ReceivedRequest&, loopback::Connection& c) { c.WaitForClientClose(); });
    {
        engine::Scene scene;
        auto& client = platform::HttpClient::ForScene(scene);
        // Asking again for the same scene returns the same object, which Current also points to.
        EXPECT_EQ(&client, &platform::HttpClient::ForScene(scene));
        EXPECT_EQ(&client, platform::HttpClient::Current());
        EXPECT_FALSE(scene.NeedsRealTime());
        auto task = client.Send(HttpRequest::Get(never.Url("/left-open")));
        auto stream = client.OpenStream(HttpRequest::Get(never.Url("/stream")), {});
        EXPECT_TRUE(scene.NeedsRealTime());
        engine::HeadlessRunner(scene).RunFrames(3);
        // The scene ends with both still running: nothing may be left behind.
    }
    EXPECT_EQ(platform::HttpClient::Current(), nullptr);
    // The scene is gone, so there are no frames to run: the check sleeps instead, up to 500 times
    // 10 ms, until the server has seen both connections close.
    ASSERT_TRUE([&] {
        for (int i = 0; i < 500 && never.ClientCloses() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return never.ClientCloses() == 2;
    }());
    // A new scene gets a client with nothing carried over from the last one, neither requests nor
    // the hold on real time.
    engine::Scene next;
    auto& fresh = platform::HttpClient::ForScene(next);
    EXPECT_EQ(fresh.ActiveCount(), 0u);
    EXPECT_FALSE(next.NeedsRealTime());
}

TEST(HttpClientScene, HeadlessRunnerKeepsRealTimeOnlyWhileARequestIsOutstanding) {
    loopback::Server slow([](const loopback::ReceivedRequest&, loopback::Connection& c) {
        c.Sleep(std::chrono::milliseconds(300));
        c.Write(loopback::Reply(200, "late"));
    });
    engine::Scene scene;
    auto& http = platform::HttpClient::ForScene(scene);
    engine::HeadlessRunner runner(scene);
    auto task = http.Send(HttpRequest::Get(slow.Url()));
    // Read after Send, so part of the server's 300 ms may already have passed; the lower bound of
    // 0.25 s on app time leaves room for that.
    auto wallStart = std::chrono::steady_clock::now();
    double appStart = scene.UnscaledTime();
    while (!task.IsCompleted() && scene.UnscaledTime() - appStart < 10) runner.RunFrame();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    double app = scene.UnscaledTime() - appStart;
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(task.Result().Body, "late");
    // App time followed the wall clock while the request was out.
    EXPECT_GE(app, 0.25);
    // A clock running free would burn through the loop's 10 s of app time long before the reply.
    // Here app time may lead the wall clock by at most 0.1 s.
    EXPECT_LT(app, wall + 0.1);
    // With nothing outstanding a second of app time takes far less than a second.
    wallStart = std::chrono::steady_clock::now();
    // Shows that the hold on real time is released with the last request: one second of app time
    // must now fit into half a second of wall time.
    runner.RunFor(1.0);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count(), 0.5);
}

} // namespace

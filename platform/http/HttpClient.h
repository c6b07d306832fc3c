#pragma once
// HTTP on the frame loop. One client per scene: ForScene creates it on first
// use, pumps it in the scene's Pump stage and holds real time while a request
// is outstanding; the scene owns it (through that hook) and it ends with the
// scene. A pump advances every transfer without blocking and delivers what
// arrived (completions, stream chunks) right there, on the main thread.
//
// Requests: Start (a callback with the response) or Send (a task). A network
// failure or time-out faults the task with a Failure whose Message is the
// error text and whose Code is empty; an error status completes it with that
// status (the caller decides what a 404 means). Cancel ends a request without
// calling its callback; its task becomes Canceled.
//
// Streams (OpenStream): the body arrives in chunks of about 256 KB at most
// (a transfer waits while its chunk is full), several in one pump while
// they keep coming. A stream holds real time only until its response head
// arrives, so a long-lived open stream lets the headless clock run fast.
//
// Chunked requests (StartChunked): an ordinary request whose body is handed
// over in chunks the same way, so a large reply can be read while it arrives
// instead of being held whole first.
//
// Main thread only. Whatever is still running when the client ends (with its
// scene) is dropped without calling anyone: there is nobody left to tell.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/tasks/Task.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

namespace engine {
class Scene;
}

namespace platform {

namespace detail {
class HttpCore;
}

using HttpRequestId = std::uint64_t;

struct StreamHandlers {
    // The status and headers, once, before the first chunk.
    std::function<void(const HttpResponse& head)> OnOpen;
    std::function<void(std::string_view chunk)> OnChunk;
    // The stream ended by itself, after the last chunk: Error is empty when
    // the server closed it (for a chunked request: the whole body arrived),
    // the network failure otherwise (Status is that of the head, 0 without one).
    std::function<void(const HttpResponse& end)> OnEnd;
};

class HttpClient;

// An open stream or chunked request; closing it (or destroying the handle)
// stops the transfer without calling OnEnd.
class HttpStream {
public:
    HttpStream() = default;
    HttpStream(HttpStream&& other) noexcept;
    HttpStream& operator=(HttpStream&& other) noexcept;
    HttpStream(const HttpStream&) = delete;
    HttpStream& operator=(const HttpStream&) = delete;
    ~HttpStream();

    void Close();
    // Still connecting or receiving (not ended, not closed).
    bool IsOpen() const;
    HttpRequestId Id() const { return _id; }

private:
    friend class HttpClient;
    HttpStream(std::weak_ptr<detail::HttpCore> core, HttpRequestId id) : _core(std::move(core)), _id(id) {}
    std::weak_ptr<detail::HttpCore> _core;
    HttpRequestId _id = 0;
};

class HttpClient {
public:
    static constexpr double kDefaultStreamIdleSeconds = 60;

    // The client of that scene, made and wired on first use.
    static HttpClient& ForScene(engine::Scene& scene);
    // The client of the current scene; nothing when no scene runs.
    static HttpClient* Current();

    // A client pumped by hand (Pump); tasks still need a scene for their continuations.
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // onDone is the last to see the reply: it may take the body out of it.
    HttpRequestId Start(HttpRequest request, std::function<void(HttpResponse&)> onDone);
    engine::Task<HttpResponse> Send(HttpRequest request);
    // Ends the request (or stream) at once. False when it already finished.
    bool Cancel(HttpRequestId id);
    bool Cancel(const engine::Task<HttpResponse>& task);

    // idleSeconds: the stream fails when no byte arrives for about that long
    // (curl measures the rate over a few seconds, so it may take up to ~5 s more; 0: never).
    HttpStream OpenStream(HttpRequest request, StreamHandlers handlers,
                          double idleSeconds = kDefaultStreamIdleSeconds);

    // A request whose body is handed over as it arrives, in chunks as a
    // stream's, instead of at the end. Unlike OpenStream it is an ordinary
    // request: the request's time-out holds for the whole transfer, bodies
    // may come compressed (curl unpacks them), and it keeps the clock real
    // until it ends. OnEnd always comes last
    // (Error empty: the whole body arrived); closing the handle (also from
    // inside OnOpen or OnChunk) stops it without OnEnd. An error status opens
    // with that status and hands its body over as chunks too.
    HttpStream StartChunked(HttpRequest request, StreamHandlers handlers);

    // Advances every transfer and delivers what arrived. Never blocks.
    void Pump();
    // A request (chunked or not), or a stream still waiting for its head, is in flight.
    bool HasOutstanding() const;
    // Requests and streams not yet finished.
    std::size_t ActiveCount() const;

private:
    std::shared_ptr<detail::HttpCore> _core;
    engine::Scene* _scene = nullptr; // the scene that owns this client, if any
};

} // namespace platform

#pragma once
// One request or stream in flight: its curl handle (kept opaque here so that
// no header outside the .cpp files sees curl), what has arrived so far and
// where it goes when the pump delivers it.

#include <functional>
#include <optional>
#include <string>

#include "engine/tasks/Task.h"
#include "platform/http/HttpClient.h"

namespace platform::detail {

class HttpCore;

enum class TransferKind {
    Request,     // the whole body at the end
    Chunked,     // an ordinary request whose body is handed over as it arrives
    EventStream, // open-ended: no total time-out, no real-time hold once the head is in
};

struct HttpTransfer {
    HttpTransfer(HttpCore& core, HttpRequestId id, HttpRequest request, TransferKind kind);
    ~HttpTransfer(); // releases the handle; it must be out of the multi handle by then
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Makes the curl handle for the request; false with the reason when curl refuses.
    bool Prepare(double idleSeconds, std::string& error);
    // The error text of a failed transfer: curl's detailed message when it gave one.
    std::string ErrorText(int curlCode) const;

    // A chunk (of a stream or a chunked request) holds at most about this
    // much: past it the transfer pauses until the chunk is handed over.
    static constexpr std::size_t kMaxChunkBytes = 256 * 1024;

    // Called from curl's callbacks (inside curl_multi_perform). False: the
    // bytes were not taken and the transfer is paused (Paused).
    bool OnBody(const char* data, std::size_t size);
    void OnHeaderLine(std::string_view line);

    HttpCore& Core;
    const HttpRequestId Id;
    const TransferKind Kind;
    // The body goes to the stream handlers, chunk by chunk, not into Response.
    bool DeliversChunks() const { return Kind != TransferKind::Request; }
    HttpRequest Request;
    HttpResponse Response;    // head, and for a whole-body request the body
    std::string Pending;      // chunk bytes not yet delivered
    bool HeadComplete = false; // the final response head arrived
    bool HeadDelivered = false;
    bool Holding = true;       // counted in the real-time hold
    bool Dirty = false;        // in the core's list of streams with news
    bool Ended = false;        // finished, cancelled or closed
    bool Paused = false;       // a full chunk waits to be handed over

    std::function<void(HttpResponse&)> OnDone; // set by Start, never with Completion
    std::optional<engine::TaskCompletionSource<HttpResponse>> Completion;
    StreamHandlers Stream;

    void* Easy = nullptr;
    void* HeaderList = nullptr;
    char CurlError[256] = {}; // CURL_ERROR_SIZE
};

} // namespace platform::detail

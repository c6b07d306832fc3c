#pragma once
// The engine behind HttpClient: one curl multi handle (opaque here), the
// transfers in flight and the pump that delivers what they received.
//
// The pump drives curl through its socket interface: curl names the sockets
// it waits on and its next deadline, an epoll set watches the sockets, and a
// pump asks epoll once (without waiting) and hands curl only the sockets that
// are ready and the deadline once it has passed. An idle pump therefore costs
// one system call however many streams are open; curl_multi_perform would
// poll every transfer's socket on every frame.

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/http/HttpTransfer.h"

namespace platform::detail {

class HttpCore {
public:
    HttpCore();
    // Drops what is still running without calling anyone: the client ends
    // with its scene, and nothing is left to deliver to.
    ~HttpCore();
    HttpCore(const HttpCore&) = delete;
    HttpCore& operator=(const HttpCore&) = delete;

    HttpTransfer& Make(HttpRequest request, TransferKind kind);
    // Hands the transfer to curl; a transfer curl refuses fails in the next pump.
    void Begin(HttpTransfer& transfer, double idleSeconds);
    bool Cancel(HttpRequestId id);
    bool Cancel(const engine::TaskStateBase* task);
    bool IsActive(HttpRequestId id) const { return _transfers.count(id) != 0; }

    void Pump();
    bool HasOutstanding() const { return _holding > 0; }
    std::size_t ActiveCount() const { return _transfers.size(); }

    // From the transfers' curl callbacks.
    void MarkDirty(HttpTransfer& transfer);
    void HeadArrived(HttpTransfer& transfer);
    // From the multi handle's callbacks: the socket to watch for `what`
    // (curl's CURL_POLL_* values), and the next deadline (-1: none).
    void WatchSocket(int socket, int what, bool known);
    void SetTimer(long milliseconds);

private:
    struct Finished {
        HttpRequestId id;
        int code;
        std::string error; // set when curl refused the transfer at the start
    };
    void ReleaseHold(HttpTransfer& transfer);
    // Takes the transfer out of curl and out of the list; it is freed after the pump.
    std::unique_ptr<HttpTransfer> Retire(HttpRequestId id);
    void DeliverStreamNews(HttpTransfer& transfer);
    // Lets curl move every transfer on and notes the finished ones.
    void RunAndCollect(std::vector<Finished>& finished);
    void DeliverDirty();
    // Lets the transfers paused with a full chunk go on; false when none was.
    bool ResumePaused();
    void Complete(const Finished& finished);

    using Clock = std::chrono::steady_clock;
    // How long one pump goes on taking in chunks of replies that keep coming.
    static constexpr std::chrono::milliseconds kChunkedPumpBudget{8};
    void RunCurl();
    // Lets curl act on transfers whose deadline is now (a transfer just added).
    void KickCurl();

    void* _multi = nullptr;
    int _epoll = -1;
    bool _timerSet = false;
    Clock::time_point _timerDue;
    std::unordered_map<HttpRequestId, std::unique_ptr<HttpTransfer>> _transfers;
    std::vector<HttpRequestId> _dirty;
    std::vector<Finished> _startFailures;
    std::vector<std::unique_ptr<HttpTransfer>> _retired;
    std::size_t _holding = 0;
    HttpRequestId _nextId = 0;
    int _pumpDepth = 0;
    int _curlDepth = 0; // inside a call into curl: its callbacks must not call it again
};

} // namespace platform::detail

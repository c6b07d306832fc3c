#include "platform/http/HttpCore.h"

#include <curl/curl.h>

#include <sys/epoll.h>
#include <unistd.h>

#include <mutex>
#include <utility>

#include "engine/log/Debug.h"

namespace platform::detail {

namespace {

CURLM* Multi(void* handle) { return static_cast<CURLM*>(handle); }

// The per-socket pointer is null until WatchSocket assigns one, which tells a new socket from one
// already in the epoll set.
int OnSocket(CURL*, curl_socket_t socket, int what, void* core, void* socketData) {
    static_cast<HttpCore*>(core)->WatchSocket(socket, what, socketData != nullptr);
    return 0;
}

int OnTimer(CURLM*, long milliseconds, void* core) {
    static_cast<HttpCore*>(core)->SetTimer(milliseconds);
    return 0;
}

} // namespace

HttpCore::HttpCore() {
    static std::once_flag once;
    // Curl's global set-up is done once per process, however many cores are made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    _epoll = epoll_create1(EPOLL_CLOEXEC);
    // Without an epoll set no multi handle is made, so a null _multi stands for either failure and
    // is the one thing the other methods test.
    _multi = _epoll >= 0 ? curl_multi_init() : nullptr;
    if (!_multi) {
        engine::Debug::LogError("[HttpClient] The HTTP transport could not start; every request will fail");
        return;
    }
    curl_multi_setopt(Multi(_multi), CURLMOPT_SOCKETFUNCTION, &OnSocket);
    curl_multi_setopt(Multi(_multi), CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(Multi(_multi), CURLMOPT_TIMERFUNCTION, &OnTimer);
    curl_multi_setopt(Multi(_multi), CURLMOPT_TIMERDATA, this);
}

// The order matters: easy handles leave the multi handle before their transfers are destroyed, and
// the epoll set closes last because curl may still call OnSocket while it cleans up.
HttpCore::~HttpCore() {
    for (auto& [id, transfer] : _transfers)
        if (transfer->Easy && _multi) curl_multi_remove_handle(Multi(_multi), static_cast<CURL*>(transfer->Easy));
    _transfers.clear();
    _retired.clear();
    if (_multi) curl_multi_cleanup(Multi(_multi));
    if (_epoll >= 0) ::close(_epoll);
}

void HttpCore::WatchSocket(int socket, int what, bool known) {
    if (what == CURL_POLL_REMOVE) {
        epoll_ctl(_epoll, EPOLL_CTL_DEL, socket, nullptr);
        curl_multi_assign(Multi(_multi), socket, nullptr);
        return;
    }
    epoll_event event{};
    event.data.fd = socket;
    // CURL_POLL_INOUT sets both flags. The event replaces the earlier mask when the socket is
    // modified, so it must hold the full set wanted now.
    if (what == CURL_POLL_IN || what == CURL_POLL_INOUT) event.events |= EPOLLIN;
    if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT) event.events |= EPOLLOUT;
    if (known) {
        epoll_ctl(_epoll, EPOLL_CTL_MOD, socket, &event);
    } else {
        epoll_ctl(_epoll, EPOLL_CTL_ADD, socket, &event);
        curl_multi_assign(Multi(_multi), socket, this); // marks it as watched
    }
}

// Only records the deadline, since curl must not be called back from inside its own callback. A
// value of 0 is due at once and fires in the next RunCurl; a negative one clears the timer.
void HttpCore::SetTimer(long milliseconds) {
    _timerSet = milliseconds >= 0;
    if (_timerSet) _timerDue = Clock::now() + std::chrono::milliseconds(milliseconds);
}

void HttpCore::KickCurl() {
    int running = 0;
    ++_curlDepth;
    curl_multi_socket_action(Multi(_multi), CURL_SOCKET_TIMEOUT, 0, &running);
    --_curlDepth;
    // A new connection is usually up by now on a near host: one look at the
    // sockets lets curl write the request on it too.
    RunCurl();
}

void HttpCore::RunCurl() {
    int running = 0;
    ++_curlDepth;
    epoll_event events[64];
    int ready = epoll_wait(_epoll, events, 64, 0);
    for (int i = 0; i < ready; ++i) {
        int mask = 0;
        if (events[i].events & EPOLLIN) mask |= CURL_CSELECT_IN;
        if (events[i].events & EPOLLOUT) mask |= CURL_CSELECT_OUT;
        if (events[i].events & (EPOLLERR | EPOLLHUP)) mask |= CURL_CSELECT_ERR;
        curl_multi_socket_action(Multi(_multi), events[i].data.fd, mask, &running);
    }
    if (_timerSet && Clock::now() >= _timerDue) {
        _timerSet = false; // one shot; curl sets the next deadline itself
        curl_multi_socket_action(Multi(_multi), CURL_SOCKET_TIMEOUT, 0, &running);
    }
    --_curlDepth;
}

HttpTransfer& HttpCore::Make(HttpRequest request, TransferKind kind) {
    auto id = ++_nextId;
    auto transfer = std::make_unique<HttpTransfer>(*this, id, std::move(request), kind);
    auto& ref = *transfer;
    _transfers.emplace(id, std::move(transfer));
    ++_holding;
    return ref;
}

void HttpCore::Begin(HttpTransfer& transfer, double idleSeconds) {
    std::string error;
    bool ok = transfer.Prepare(idleSeconds, error);
    if (ok && !_multi) {
        ok = false;
        error = "The HTTP transport is not available";
    }
    if (ok) {
        CURLMcode code = curl_multi_add_handle(Multi(_multi), static_cast<CURL*>(transfer.Easy));
        if (code != CURLM_OK) {
            ok = false;
            error = curl_multi_strerror(code);
        }
    }
    if (ok && _curlDepth == 0) {
        // Sets the request going now rather than at the next pump, a frame
        // later: curl connects (or takes a kept connection) and writes what
        // the socket takes. What comes back is still delivered by a pump.
        KickCurl();
    }
    if (!ok) {
        // Never inline: the caller hears of it in the next pump, like any failure.
        curl_easy_cleanup(static_cast<CURL*>(transfer.Easy));
        transfer.Easy = nullptr;
        _startFailures.push_back({transfer.Id, CURLE_FAILED_INIT, error});
    }
}

// The flag keeps a transfer in the queue once, however many pieces of news arrive before the next
// delivery.
void HttpCore::MarkDirty(HttpTransfer& transfer) {
    if (transfer.Dirty) return;
    transfer.Dirty = true;
    _dirty.push_back(transfer.Id);
}

void HttpCore::HeadArrived(HttpTransfer& transfer) {
    // An open event stream no longer keeps the clock real; a chunked
    // request keeps it until its body is complete, like any request.
    if (transfer.Kind == TransferKind::EventStream) ReleaseHold(transfer);
}

// May be reached twice for a stream, at its head and in Retire; the flag makes sure _holding is
// lowered only once.
void HttpCore::ReleaseHold(HttpTransfer& transfer) {
    if (!transfer.Holding) return;
    transfer.Holding = false;
    --_holding;
}

// Gives ownership to the caller, so the transfer stays usable after it has left the list. Returns
// null for an id that is unknown or already finished.
std::unique_ptr<HttpTransfer> HttpCore::Retire(HttpRequestId id) {
    auto it = _transfers.find(id);
    if (it == _transfers.end()) return nullptr;
    auto transfer = std::move(it->second);
    _transfers.erase(it);
    if (transfer->Easy && _multi) curl_multi_remove_handle(Multi(_multi), static_cast<CURL*>(transfer->Easy));
    ReleaseHold(*transfer);
    // DeliverStreamNews and Complete read this after a handler returns, to notice that the handler
    // closed its own stream.
    transfer->Ended = true;
    return transfer;
}

bool HttpCore::Cancel(HttpRequestId id) {
    auto transfer = Retire(id);
    if (!transfer) return false;
    if (transfer->Completion) transfer->Completion->SetCanceled();
    // A callback may be cancelling its own transfer: free it once the pump is done.
    if (_pumpDepth > 0) _retired.push_back(std::move(transfer));
    return true;
}

bool HttpCore::Cancel(const engine::TaskStateBase* task) {
    // Must return straight after the match, because Cancel erases the entry this loop stands on.
    for (auto& [id, transfer] : _transfers)
        if (transfer->Completion && transfer->Completion->GetTask().State().get() == task) return Cancel(id);
    return false;
}

void HttpCore::Pump() {
    ++_pumpDepth;
    std::vector<Finished> finished = std::move(_startFailures);
    _startFailures.clear();
    RunAndCollect(finished);
    DeliverDirty();
    // A large reply comes in chunks of a bounded size: each handed over
    // lets the next in, in this pump for as long as they keep coming.
    const auto until = Clock::now() + kChunkedPumpBudget;
    while (Clock::now() < until && ResumePaused()) {
        RunAndCollect(finished);
        DeliverDirty();
    }
    for (auto& f : finished) Complete(f);
    if (--_pumpDepth == 0) _retired.clear();
}

void HttpCore::RunAndCollect(std::vector<Finished>& finished) {
    if (!_multi || _transfers.empty()) return;
    RunCurl();
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(Multi(_multi), &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        void* user = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &user);
        if (user) finished.push_back({static_cast<HttpTransfer*>(user)->Id, msg->data.result, {}});
    }
}

void HttpCore::DeliverDirty() {
    if (_dirty.empty()) return;
    auto dirty = std::move(_dirty);
    _dirty.clear();
    for (auto id : dirty) {
        auto it = _transfers.find(id);
        if (it == _transfers.end()) continue;
        it->second->Dirty = false;
        DeliverStreamNews(*it->second);
    }
}

bool HttpCore::ResumePaused() {
    std::vector<HttpTransfer*> paused;
    for (auto& [id, transfer] : _transfers)
        if (transfer->Paused && transfer->Pending.empty()) paused.push_back(transfer.get());
    for (auto* transfer : paused) {
        transfer->Paused = false;
        // curl offers the bytes it kept again from within this call.
        ++_curlDepth;
        curl_easy_pause(static_cast<CURL*>(transfer->Easy), CURLPAUSE_CONT);
        --_curlDepth;
    }
    return !paused.empty();
}

void HttpCore::DeliverStreamNews(HttpTransfer& t) {
    if (t.HeadComplete && !t.HeadDelivered) {
        t.HeadDelivered = true;
        if (t.Stream.OnOpen) t.Stream.OnOpen(t.Response);
        if (t.Ended) return; // closed by the handler
    }
    if (!t.Pending.empty()) {
        // Taken out first: a handler that starts a request sets curl going,
        // which may append what arrived since; that comes with the next pump.
        const std::string chunk = std::exchange(t.Pending, {});
        if (t.Stream.OnChunk) t.Stream.OnChunk(chunk);
    }
}

void HttpCore::Complete(const Finished& f) {
    auto it = _transfers.find(f.id);
    if (it == _transfers.end()) return; // cancelled meanwhile
    HttpTransfer& live = *it->second;
    if (live.DeliversChunks()) {
        DeliverStreamNews(live); // what arrived with the end comes before it
        if (live.Ended) return;
    }
    auto transfer = Retire(f.id);
    HttpResponse& response = transfer->Response;
    if (f.code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(static_cast<CURL*>(transfer->Easy), CURLINFO_RESPONSE_CODE, &status);
        if (status != 0) response.Status = status;
    } else {
        response.Error = f.error.empty() ? transfer->ErrorText(f.code) : f.error;
    }
    if (transfer->DeliversChunks()) {
        if (transfer->Stream.OnEnd) transfer->Stream.OnEnd(response);
    } else {
        if (transfer->OnDone) transfer->OnDone(response);
        if (transfer->Completion) {
            if (response.NetworkFailed()) transfer->Completion->SetFailure(engine::Failure::Plain(response.Error));
            else transfer->Completion->SetResult(std::move(response));
        }
    }
    _retired.push_back(std::move(transfer));
}

} // namespace platform::detail

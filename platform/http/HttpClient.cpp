/*
 * Gives each scene one client and passes its requests to a shared HttpCore. Each way of sending
 * makes a transfer, attaches its callback, task or stream handlers, and then begins it, so the
 * receiver is in place beforehand. The scene's pump hook drives the core. HttpStream refers to the
 * core weakly and cancels its transfer when it goes away.
 */
#include "platform/http/HttpClient.h"

#include <algorithm>
#include <vector>

#include "engine/core/Scene.h"
#include "platform/http/HttpCore.h"

namespace platform {

namespace {
// The client of each living scene. A client leaves the list when its scene
// drops the pump hook that owns it.
std::vector<std::pair<engine::Scene*, HttpClient*>>& Registry() {
    static std::vector<std::pair<engine::Scene*, HttpClient*>> clients;
    return clients;
}
} // namespace

// Finds the scene's client or makes it on first use. The hook's lambda holds the lasting
// shared_ptr, so the client lives as long as the hook, while the registry has a plain pointer that
// the destructor removes.
HttpClient& HttpClient::ForScene(engine::Scene& scene) {
    auto& registry = Registry();
    for (auto& [owner, client] : registry)
        if (owner == &scene) return *client;
    auto client = std::make_shared<HttpClient>();
    client->_scene = &scene;
    registry.emplace_back(&scene, client.get());
    // Weak, so the hold does not keep the core alive; once the core is gone it reports nothing
    // outstanding.
    std::weak_ptr<detail::HttpCore> core = client->_core;
    scene.AddHook(engine::FrameStage::Pump, [client] { client->Pump(); });
    scene.AddRealTimeHold([core] {
        auto live = core.lock();
        return live && live->HasOutstanding();
    });
    return *client;
}

HttpClient* HttpClient::Current() {
    auto* scene = engine::Scene::Current();
    return scene ? &ForScene(*scene) : nullptr;
}

HttpClient::HttpClient() : _core(std::make_shared<detail::HttpCore>()) {}

HttpClient::~HttpClient() {
    // A client made outside ForScene has no scene and was never registered.
    if (_scene) std::erase_if(Registry(), [this](const auto& entry) { return entry.second == this; });
}

HttpRequestId HttpClient::Start(HttpRequest request, std::function<void(HttpResponse&)> onDone) {
    auto& transfer = _core->Make(std::move(request), detail::TransferKind::Request);
    transfer.OnDone = std::move(onDone);
    _core->Begin(transfer, 0);
    return transfer.Id;
}

engine::Task<HttpResponse> HttpClient::Send(HttpRequest request) {
    auto& transfer = _core->Make(std::move(request), detail::TransferKind::Request);
    transfer.Completion.emplace();
    auto task = transfer.Completion->GetTask();
    _core->Begin(transfer, 0);
    return task;
}

bool HttpClient::Cancel(HttpRequestId id) { return _core->Cancel(id); }

// Finds the transfer by the address of the task's shared state, so a copy sharing that state would
// serve as well.
bool HttpClient::Cancel(const engine::Task<HttpResponse>& task) { return _core->Cancel(task.State().get()); }

// The caller must keep the returned stream, since destroying it cancels the transfer.
HttpStream HttpClient::OpenStream(HttpRequest request, StreamHandlers handlers, double idleSeconds) {
    auto& transfer = _core->Make(std::move(request), detail::TransferKind::EventStream);
    transfer.Stream = std::move(handlers);
    _core->Begin(transfer, idleSeconds);
    return HttpStream(_core, transfer.Id);
}

HttpStream HttpClient::StartChunked(HttpRequest request, StreamHandlers handlers) {
    auto& transfer = _core->Make(std::move(request), detail::TransferKind::Chunked);
    transfer.Stream = std::move(handlers);
    _core->Begin(transfer, 0);
    return HttpStream(_core, transfer.Id);
}

void HttpClient::Pump() { _core->Pump(); }

bool HttpClient::HasOutstanding() const { return _core->HasOutstanding(); }

std::size_t HttpClient::ActiveCount() const { return _core->ActiveCount(); }

// --- HttpStream ---------------------------------------------------------------

HttpStream::HttpStream(HttpStream&& other) noexcept : _core(std::move(other._core)), _id(other._id) { other._id = 0; }

HttpStream& HttpStream::operator=(HttpStream&& other) noexcept {
    if (this != &other) {
        // The transfer held so far is cancelled before the other is taken over; otherwise it would
        // run on with no stream to close it.
        Close();
        _core = std::move(other._core);
        _id = other._id;
        other._id = 0;
    }
    return *this;
}

HttpStream::~HttpStream() { Close(); }

// Works after the client is gone, when the lock fails. Dropping the core makes a second Close do
// nothing.
void HttpStream::Close() {
    if (auto core = _core.lock()) core->Cancel(_id);
    _core.reset();
}

bool HttpStream::IsOpen() const {
    auto core = _core.lock();
    return core && core->IsActive(_id);
}

} // namespace platform

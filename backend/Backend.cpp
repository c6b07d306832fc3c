#include "backend/Backend.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>
#include <thread>

#include "backend/BackendSettings.h"
#include "backend/ServiceContext.h"
#include "backend/accounts/AccountsService.h"
#include "backend/ads/AdsService.h"
#include "backend/common/Clock.h"
#include "backend/console/ConsoleService.h"
#include "backend/common/ThreadName.h"
#include "backend/common/WorkQueue.h"
#include "backend/common/GoogleApi.h"
#include "backend/admin/AdminEndpoint.h"
#include "backend/admin/AdminSecret.h"
#include "backend/admin/DataDirLock.h"
#include "backend/admin/LostDatabaseCheck.h"
#include "backend/courier/CourierKey.h"
#include "backend/courier/CourierService.h"
#include "backend/database/Journal.h"
#include "backend/database/RealtimeDatabase.h"
#include "backend/database/socket/SocketSessions.h"
#include "backend/functions/FunctionsService.h"
#include "backend/analytics/AnalyticsService.h"
#include "backend/hosting/HostingService.h"
#include "backend/providers/ProvidersService.h"
#include "backend/push/PushService.h"
#include "backend/push/ServerKeyFile.h"
#include "backend/remoteconfig/RemoteConfigService.h"
#include "backend/rules/RuleSet.h"
#include "backend/seed/DemoShop.h"
#include "backend/server/HttpServer.h"
#include "backend/server/RouteDispatcher.h"
#include "backend/storage/StorageService.h"

#ifndef DUNMAREL_DEFAULT_RULES_FILE
// A build may define its own path; this fallback is relative, so it depends on the working
// directory of the process.
#define DUNMAREL_DEFAULT_RULES_FILE "config/database.rules.json"
#endif

namespace backend {

std::filesystem::path DefaultRulesFile() {
    return DUNMAREL_DEFAULT_RULES_FILE;
}

namespace {

// Start reads the rules before it builds the server, so an unreadable file ends the start early.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the rules file " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Jobs that may wait for a thread off the network thread; see Start.
constexpr std::size_t kServiceQueueJobs = 256;
constexpr std::size_t kPoolJobsPerThread = 32; // a hash is some 16 ms
constexpr std::size_t kFunctionsQueueJobs = 1024;

bool IsLoopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" || address == "localhost";
}

} // namespace

struct Backend::Impl {
    BackendOptions options;
    std::function<void(const std::string&)> log;
    std::shared_ptr<const Clock> clock; // never null
    std::unique_ptr<admin::DataDirLock> lock;
    std::unique_ptr<server::HttpServer> server;
    std::unique_ptr<database::RealtimeDatabase> database;
    std::unique_ptr<admin::AdminEndpoint> adminEndpoint;
    ServiceContext context;
    std::unique_ptr<accounts::AccountsService> accounts;
    std::unique_ptr<storage::StorageService> storage;
    std::unique_ptr<providers::ProvidersService> providers;
    std::unique_ptr<ads::AdsService> ads;
    std::unique_ptr<push::PushService> push;
    std::unique_ptr<console::ConsoleService> console;
    std::vector<std::unique_ptr<Service>> services;
    std::unique_ptr<server::RouteDispatcher> dispatcher;

    // The threads off the network thread, each with a bounded queue.
    std::unique_ptr<WorkQueue> serviceQueue;
    std::unique_ptr<WorkQueue> poolQueue;
    std::unique_ptr<WorkQueue> functionsQueue;
    std::thread networkThread;
    std::thread::id networkThreadId;
    bool started = false;
    int keepAliveSeconds = 0; // from the settings, at start
    std::string courierKey;

    std::vector<Route> DatabaseRoutes();
    void WriteHook(const std::string& path, const nlohmann::json& value);
    nlohmann::json ReadHook(const std::string& path);
    void Seed();
};

// Every path no other route takes is the database's; its own reply tells a
// path that does not end in ".json".
std::vector<Route> Backend::Impl::DatabaseRoutes() {
    return {
        // The socket protocol of the platform's database clients.
        {.methods = {"GET"},
         .pattern = "/.ws",
         .thread = RouteThread::Database,
         .handler = ExchangeHandler([this](HttpRequest&& request, std::shared_ptr<server::Exchange> exchange) {
             database->OpenSocket(
                 request,
                 [&request, exchange](database::SocketReceiver receiver) {
                     return exchange->StartSocket(request, std::move(receiver.onMessage), std::move(receiver.onClosed));
                 },
                 [exchange](HttpResponse r) { exchange->Reply(std::move(r)); });
         })},
        {.methods = {"GET"},
         .pattern = "/{path...}",
         .thread = RouteThread::Database,
         .eventStream = true,
         .handler = ExchangeHandler([this](HttpRequest&& request, std::shared_ptr<server::Exchange> exchange) {
             database->OpenStream(
                 request,
                 [this, exchange] {
                     return exchange->StartStream([this](database::StreamSink* sink) {
                         if (database) database->Streams().Remove(sink);
                     });
                 },
                 [exchange](HttpResponse r) { exchange->Reply(std::move(r)); });
         })},
        {.pattern = "/{path...}",
         .thread = RouteThread::Database,
         .handler = ReplyHandler([this](const HttpRequest& request, std::function<void(HttpResponse)> reply) {
             database->Handle(request, std::move(reply));
         }),
         .screen = [this](const HttpRequest& head) { return database->Screen(head); }},
    };
}

// Makes the asynchronous AdminWrite synchronous: the write is posted to the server, and the caller
// sleeps until its callback reports. A normal return therefore means that the database reported
// success.
void Backend::Impl::WriteHook(const std::string& path, const nlohmann::json& value) {
    // The network thread would wait here for a job that only it can run, and so would never wake.
    if (std::this_thread::get_id() == networkThreadId)
        throw std::logic_error("the database write hook may not be called on the network thread");
    // Parsed on the calling thread, so a bad path throws to the caller and nothing is posted.
    auto parsed = database::ParsePath(path);
    if (!parsed) throw std::invalid_argument("not a database path: " + path);
    // The posted job refers to this local promise; the wait on the future below keeps the frame in
    // place until the result is set.
    std::promise<bool> done;
    auto future = done.get_future();
    server->Post([this, op = database::WriteOp::Set(*parsed, value), &done]() mutable {
        database->AdminWrite(std::move(op), [&done](bool ok) { done.set_value(ok); });
    });
    if (!future.get()) throw std::runtime_error("the database could not store " + path);
}

// Works like WriteHook, with the same ban on the network thread, but hands back the value itself.
nlohmann::json Backend::Impl::ReadHook(const std::string& path) {
    if (std::this_thread::get_id() == networkThreadId)
        throw std::logic_error("the database read hook may not be called on the network thread");
    auto parsed = database::ParsePath(path);
    if (!parsed) throw std::invalid_argument("not a database path: " + path);
    std::promise<nlohmann::json> done;
    auto future = done.get_future();
    server->Post([this, parsed = *parsed, &done] {
        database->AdminRead(parsed, [&done](bool, database::Json value) {
            // The database has a JSON type of its own, so the value crosses over as wire text and
            // is parsed again.
            done.set_value(nlohmann::json::parse(database::ToWire(value)));
        });
    });
    return future.get();
}

void Backend::Impl::Seed() {
    std::promise<nlohmann::json> made;
    auto future = made.get_future();
    serviceQueue->Post([this, &made] {
        try {
            nlohmann::json node = nlohmann::json::parse(seed::SeedDemoShop(*storage).dump());
            // Before the answer: Start returns only once the whole shop is in place.
            try {
                ads->SeedHouseBanner();
            } catch (const std::exception& e) {
                log(std::string("the house banner could not be written: ") + e.what());
            }
            made.set_value(std::move(node));
        } catch (...) {
            made.set_exception(std::current_exception());
        }
    });
    nlohmann::json node = future.get();
    WriteHook("/ShopItemData", node);
    log("seeded the demo shop: " + std::to_string(node.size()) + " catalogue items");
}

// Only settles the options, with stderr as the default log; the directory, the port and the
// threads wait for Start.
Backend::Backend(BackendOptions options) : _impl(std::make_unique<Impl>()) {
    _impl->options = std::move(options);
    _impl->log = _impl->options.log ? _impl->options.log : [](const std::string& line) { std::cerr << line << "\n"; };
    // A clock that is not the backend's to free: the system clock lives for the whole program.
    _impl->clock = _impl->options.clock ? _impl->options.clock : std::shared_ptr<const Clock>(&SystemClock(), [](const Clock*) {});
}

Backend::~Backend() {
    Stop();
}

void Backend::Start() {
    Impl& impl = *_impl;
    if (impl.started) return;
    const auto nowMs = [clock = impl.clock] { return clock->NowMs(); };
    const auto& options = impl.options;
    const auto& settings = options.settings;
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    if (!std::filesystem::is_directory(options.dataDir))
        throw std::runtime_error("cannot create the data directory " + options.dataDir.string());
    chmod(options.dataDir.c_str(), 0700);
    const bool emptyDataDir = std::filesystem::is_empty(options.dataDir);

    impl.lock = std::make_unique<admin::DataDirLock>(options.dataDir);
    if (!impl.lock->Held())
        throw std::runtime_error("another backend is running on " + options.dataDir.string());
    std::string secret = admin::LoadOrCreateSecret(options.dataDir);

    const BackendSettings parsed = ParseBackendSettings(settings);
    std::filesystem::path rulesFile = options.rulesFile;
    if (rulesFile.empty()) rulesFile = parsed.rulesFile;
    if (rulesFile.empty()) rulesFile = DefaultRulesFile();
    std::string rulesText = ReadFile(rulesFile);
    impl.courierKey = courier::LoadOrCreateCourierKey(options.dataDir, settings);
    std::filesystem::path regionsDir = options.courierRegions.empty() ? parsed.courierRegions : options.courierRegions;
    auto regions = std::make_shared<const courier::RegionTable>(
        regionsDir.empty() ? courier::RegionTable::BuiltIn() : courier::RegionTable::Load(regionsDir));

    if (!IsLoopback(options.listenAddress))
        impl.log("warning: listening on " + options.listenAddress +
                 ", not on loopback: other machines can reach this backend");
    server::ServerOptions serverOptions;
    serverOptions.address = options.listenAddress;
    serverOptions.port = options.port;
    serverOptions.maxBodyBytes = parsed.maxBodyBytes;
    serverOptions.streamThreads = parsed.streamThreads;
    impl.keepAliveSeconds = parsed.keepAliveSeconds;
    serverOptions.log = impl.log;
    serverOptions.screen = [&impl](const HttpRequest& head) { return impl.dispatcher->Screen(head); };
    impl.server = std::make_unique<server::HttpServer>(
        serverOptions, [&impl](HttpRequest&& request, std::shared_ptr<server::Exchange> exchange) {
            impl.dispatcher->Dispatch(std::move(request), std::move(exchange));
        });

    database::EngineOptions engine;
    engine.file = options.dataDir / database::kDatabaseFileName;
    engine.sync = parsed.databaseSync;
    engine.rulesText = std::move(rulesText);
    engine.checkpointBytes = parsed.databaseCheckpointBytes;
    engine.nowMs = nowMs;
    engine.post = [server = impl.server.get()](std::function<void()> fn) { server->Post(std::move(fn)); };
    engine.log = impl.log;
    admin::RefuseLostDatabase(options.dataDir);
    const std::filesystem::path databaseFile = engine.file;
    try {
        impl.database = std::make_unique<database::RealtimeDatabase>(std::move(engine));
    } catch (const rules::RulesError& e) {
        throw std::runtime_error(std::string(e.what()) + " (rules: " + rulesFile.string() + ")");
    } catch (const database::JournalError& e) {
        throw std::runtime_error(std::string(e.what()) + " (" + databaseFile.string() + ")");
    }
    impl.adminEndpoint = std::make_unique<admin::AdminEndpoint>(*impl.database);

    const std::string host = options.listenAddress.find(':') != std::string::npos ? "[" + options.listenAddress + "]"
                             : options.listenAddress == "0.0.0.0"                 ? std::string("127.0.0.1")
                                                                                  : options.listenAddress;
    impl.context.dataDir = options.dataDir;
    impl.context.settings = settings;
    impl.context.publicBaseUrl = "http://" + host + ":" + std::to_string(impl.server->Port());
    impl.context.log = impl.log;
    impl.context.writeDatabase = [&impl](const std::string& path, const nlohmann::json& value) {
        impl.WriteHook(path, value);
    };
    impl.context.readDatabase = [&impl](const std::string& path) { return impl.ReadHook(path); };

    impl.providers = std::make_unique<providers::ProvidersService>(impl.context, nowMs);
    // Both run on the service thread, one request at a time.
    impl.context.federatedIdentity = [providers = impl.providers.get()](const std::string& providerId,
                                                                         const std::string& accessToken) {
        return providers->Lookup(providerId, accessToken);
    };
    impl.accounts = std::make_unique<accounts::AccountsService>(impl.context, nowMs);
    impl.context.verifier = impl.accounts.get();
    impl.database->SetVerifier(impl.accounts.get());
    impl.database->Sockets().SetMaxMessageBytes(parsed.maxBodyBytes);
    impl.storage = std::make_unique<storage::StorageService>(impl.context, nowMs);
    impl.ads = std::make_unique<ads::AdsService>(impl.context, nowMs);
    push::PushOptions pushOptions;
    pushOptions.file = options.dataDir / push::kPushFileName;
    pushOptions.serverKey = push::LoadOrCreateServerKey(options.dataDir);
    if (auto config = settings.find("remoteConfig"); config != settings.end() && config->is_object())
        if (auto token = config->find("server_messenger_token"); token != config->end() && token->is_string())
            pushOptions.configuredShopToken = token->get<std::string>();
    pushOptions.apiKey = googleapi::ConfiguredApiKey(settings);
    pushOptions.nowMs = nowMs;
    pushOptions.verifier = impl.accounts.get();
    pushOptions.log = impl.log;
    impl.push = std::make_unique<push::PushService>(std::move(pushOptions));
    // The shop's device is the one the customers' apps write to.
    auto& remoteConfig = impl.context.settings["remoteConfig"];
    if (!remoteConfig.is_object()) remoteConfig = nlohmann::json::object();
    remoteConfig["server_messenger_token"] = impl.push->ShopToken();
    impl.console = std::make_unique<console::ConsoleService>(impl.context, secret, *impl.storage, nowMs);
    impl.database->SetWriteListener([console = impl.console.get()](const database::WriteOp& op) { console->OnDatabaseWrite(op); });
    impl.services.push_back(std::make_unique<functions::FunctionsService>(impl.context, nowMs));
    impl.services.push_back(std::make_unique<remoteconfig::RemoteConfigService>(impl.context));
    impl.services.push_back(std::make_unique<hosting::HostingService>());
    impl.services.push_back(std::make_unique<courier::CourierService>(impl.courierKey, regions));
    impl.services.push_back(std::make_unique<analytics::AnalyticsService>(
        impl.context.dataDir, analytics::AnalyticsLimits{}, nowMs));

    std::vector<Route> routes = impl.DatabaseRoutes();
    auto add = [&routes](Service& service) {
        for (Route& route : service.Routes()) routes.push_back(std::move(route));
    };
    add(*impl.adminEndpoint);
    add(*impl.accounts);
    add(*impl.storage);
    add(*impl.providers);
    add(*impl.ads);
    add(*impl.push);
    add(*impl.console);
    for (auto& service : impl.services) add(*service);
    server::DispatchOptions dispatch;
    dispatch.post = [&impl](RouteThread thread, std::function<void()> job) {
        switch (thread) {
        case RouteThread::Pool: return impl.poolQueue->TryPost(std::move(job));
        case RouteThread::Functions: return impl.functionsQueue->TryPost(std::move(job));
        default: return impl.serviceQueue->TryPost(std::move(job));
        }
    };
    dispatch.verifier = impl.accounts.get();
    dispatch.adminSecret = secret;
    dispatch.log = impl.log;
    impl.dispatcher = std::make_unique<server::RouteDispatcher>(server::RouteTable(std::move(routes)), std::move(dispatch));

    auto tick = [&impl] {
        impl.database->Streams().Tick(impl.clock->NowSeconds(), impl.keepAliveSeconds);
        impl.database->Sockets().Tick(impl.clock->NowSeconds());
        impl.push->Tick(impl.clock->NowSeconds(), impl.keepAliveSeconds);
        impl.console->Tick(impl.clock->NowSeconds(), impl.keepAliveSeconds);
        impl.dispatcher->Tick();
    };
    tick(); // nothing runs yet; the first keep-alive interval counts from the start
    impl.server->EverySecond(tick);
    // About half a second of work may wait on each: past it a client hears
    // 503 at once rather than waiting until it gives up.
    impl.serviceQueue = std::make_unique<WorkQueue>("service thread", 1, kServiceQueueJobs, impl.log);
    const int hashThreads = accounts::HashThreads(std::max(1u, std::thread::hardware_concurrency()));
    impl.poolQueue = std::make_unique<WorkQueue>("hashing pool", hashThreads,
                                                 static_cast<std::size_t>(hashThreads) * kPoolJobsPerThread, impl.log);
    impl.functionsQueue = std::make_unique<WorkQueue>("functions thread", 1, kFunctionsQueueJobs, impl.log);
    std::promise<void> running;
    auto runningFuture = running.get_future();
    impl.networkThread = std::thread([&impl, &running] {
        NameThisThread("network");
        impl.networkThreadId = std::this_thread::get_id();
        running.set_value();
        impl.server->Run();
    });
    runningFuture.get();
    impl.started = true;

    if (options.seedDemoShop && emptyDataDir && impl.database->GetEngine().StartedEmpty()) {
        try {
            impl.Seed();
        } catch (const std::exception& e) {
            impl.log(std::string("the demo shop could not be written: ") + e.what());
        }
    }

    // The access rules know the shop's device by this node: a customer's
    // message goes to it only, and no customer may query its inbox.
    try {
        if (impl.ReadHook(push::kShopDevicePath) != impl.push->ShopToken())
            impl.WriteHook(push::kShopDevicePath, impl.push->ShopToken());
    } catch (const std::exception& e) {
        impl.log(std::string("the shop's device could not be written for the access rules: ") + e.what());
    }

    std::ofstream serverFile(options.dataDir / admin::kServerFileName, std::ios::trunc);
    serverFile << nlohmann::json{{"url", impl.context.publicBaseUrl}}.dump() << "\n";
}

void Backend::Stop() {
    Impl& impl = *_impl;
    if (!impl.started) return;
    impl.started = false;
    std::error_code ec;
    std::filesystem::remove(impl.options.dataDir / admin::kServerFileName, ec);
    impl.server->Stop();
    impl.networkThread.join();
    // Each queue finishes what it holds, then ends.
    impl.poolQueue.reset();
    impl.functionsQueue.reset();
    impl.serviceQueue.reset();
    impl.dispatcher.reset();
    impl.services.clear();
    impl.storage.reset();
    impl.ads.reset();
    impl.push.reset();
    impl.database->SetWriteListener(nullptr);
    impl.console.reset();
    impl.adminEndpoint.reset();
    impl.database.reset(); // commits what is queued
    impl.accounts.reset();
    impl.providers.reset(); // after the accounts service, which asks it
    impl.server.reset();
    impl.lock.reset();
}

// 0 before Start has built the server and again after Stop.
std::uint16_t Backend::Port() const {
    return _impl->server ? _impl->server->Port() : 0;
}

// The table belongs to the dispatcher, so the pointer is valid only until Stop.
const server::RouteTable* Backend::Routes() const {
    return _impl->dispatcher ? &_impl->dispatcher->Table() : nullptr;
}

// Stop does not clear the context, so the last URL is still returned afterwards.
std::string Backend::BaseUrl() const {
    return _impl->context.publicBaseUrl;
}

std::string Backend::CourierApiLink() const {
    return _impl->context.publicBaseUrl + courier::kBasePath;
}

std::string Backend::CourierApiKey() const {
    return _impl->courierKey;
}

} // namespace backend

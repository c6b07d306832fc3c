/*
 * Builds a test run in dependency order: the server starts first, because its address and admin
 * secret feed the client configuration and the helpers, and the app's services are placed last.
 * Replies are awaited by pumping frames through PumpUntil, and a failed or late reply becomes an
 * exception, so a test stops at the broken set-up step. The admin helpers share AdminRequest and
 * talk to the server directly, while sign-up and sign-in go through the configured accounts
 * client. The database service is left out of the constructor and has its own call.
 */
#include "backend_fixture.h"

#include <fstream>
#include <stdexcept>

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/FirebaseFunctionsManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Managers/LoadingManager.h"
#include "app/Utilities/Const.h"
#include "backend/admin/AdminSecret.h"
#include "backend/admin/ClientConfig.h"
#include "firebase/auth/AuthClient.h"
#include "platform/http/HttpClient.h"
#include "tests/support/PumpUntil.h"

namespace testing_app {

// Counts lines, not occurrences: a line that holds the text twice adds one.
std::size_t LinesMentioning(const engine::MemoryLogSink& log, std::string_view text) {
    std::size_t count = 0;
    for (auto& line : log.Lines()) count += line.Text.find(text) != std::string::npos;
    return count;
}

BackendRunOptions RefusingOrderWrites(const std::filesystem::path& folder) {
    std::ifstream in(backend::DefaultRulesFile());
    auto rules = nlohmann::json::parse(in);
    rules["rules"]["OrderData"]["$orderId"][".write"] = false;
    std::filesystem::create_directories(folder);
    const auto path = folder / "rules.json";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is handed on. The options carry only the path, so the folder must still exist when
    // the server reads it.
    std::ofstream(path) << rules.dump();
    BackendRunOptions options;
    options.backendSettings["rulesFile"] = path.string();
    return options;
}

BackendTestRun::BackendTestRun(BackendRunOptions options) {
    backend::BackendOptions serverOptions;
    serverOptions.dataDir = _folder / "backend";
    serverOptions.seedDemoShop = options.seedDemoShop;
    serverOptions.settings = options.backendSettings;
    // An empty function keeps the server's log out of the test output.
    serverOptions.log = [](const std::string&) {};
    _server = std::make_unique<backend::Backend>(std::move(serverOptions));
    _server->Start();
    // Read from the folder the server was given as dataDir, once it has started.
    _adminSecret = backend::admin::ReadSecret(_folder / "backend");

    _app = std::make_unique<AppTestRun>();
    Const::SetExternalStorageRoot((_folder / "external").string());
    Const::SetPrivateDataFolder((_folder / "private").string());
    _config = firebase::FirebaseConfig::FromJson(backend::admin::ClientConfig(_server->BaseUrl(), nlohmann::json::object()));
    // Must come before Configure and before FunctionsUrl is copied below, or the change would not
    // reach the clients.
    if (options.adjustConfig) options.adjustConfig(_config);
    FirebaseServices::Configure(_config, (_folder / "private").string());

    auto& root = _app->Scene().Root();
    root.CreateChild("LoadingManager")->AddComponent<LoadingManager>();
    root.CreateChild("FirebaseAuthenticationManager")->AddComponent<FirebaseAuthenticationManager>();
    auto* functions = root.CreateChild("FirebaseFunctionsManager")->AddComponent<FirebaseFunctionsManager>();
    functions->Settings.FunctionsUrl = _config.FunctionsUrl;
}

// The app goes first, while its server and folders are still there, and the server stops last. The
// temporary folder is a member, so it outlives this body.
BackendTestRun::~BackendTestRun() {
    _app.reset();
    Const::SetExternalStorageRoot({});
    Const::SetPrivateDataFolder({});
    _server->Stop();
    _server.reset();
}

bool BackendTestRun::PumpUntil(const std::function<bool()>& done, double realSeconds) {
    return testsupport::PumpUntil([this] { _app->Frames(1); }, done, realSeconds);
}

nlohmann::json BackendTestRun::AdminRequest(const std::string& method, const std::string& path, const std::string& body) {
    platform::HttpRequest request;
    // Each segment percent-encoded (push ids hold ":" and "%").
    std::string encoded;
    std::size_t start = 0;
    // "a/b" gives the segments "a" and "b", with the slash kept between them unencoded. The "<="
    // allows one last empty segment, so "a/" keeps its slash, while a leading slash is dropped
    // because nothing has been encoded yet.
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (!encoded.empty()) encoded += '/';
        encoded += platform::UrlEncode(std::string_view(path).substr(start, slash - start));
        start = slash + 1;
    }
    request.Url = _server->BaseUrl() + "/.admin/db/" + encoded;
    // Any method other than PUT or DELETE is sent as GET.
    request.Method = method == "PUT" ? platform::HttpMethod::Put : method == "DELETE" ? platform::HttpMethod::Delete : platform::HttpMethod::Get;
    request.Body = body;
    request.Headers.emplace_back("Authorization", "Bearer " + _adminSecret);
    if (!body.empty()) request.Headers.emplace_back("Content-Type", "application/json");
    std::optional<platform::HttpResponse> reply;
    platform::HttpClient::ForScene(_app->Scene()).Start(request, [&](const platform::HttpResponse& r) { reply = r; });
    // The order matters: reply is read only once the pump has seen a value in it.
    if (!PumpUntil([&] { return reply.has_value(); }) || !reply->IsSuccess())
        throw std::runtime_error("admin " + method + " " + path + " failed: " + (reply ? std::to_string(reply->Status) + " " + reply->Body : "no reply"));
    // An empty body becomes a JSON null, since parsing empty text would throw.
    return reply->Body.empty() ? nlohmann::json() : nlohmann::json::parse(reply->Body);
}

void BackendTestRun::AdminPut(const std::string& path, const nlohmann::json& value) { AdminRequest("PUT", path, value.dump()); }
void BackendTestRun::AdminDelete(const std::string& path) { AdminRequest("DELETE", path, {}); }
nlohmann::json BackendTestRun::AdminGet(const std::string& path) { return AdminRequest("GET", path, {}); }

std::string BackendTestRun::SignUp(const std::string& email, const std::string& password) {
    auto task = FirebaseServices::Auth().SignUp(email, password);
    if (!PumpUntil([&] { return task.IsCompleted(); }) || !task.IsCompletedSuccessfully())
        throw std::runtime_error("sign-up of " + email + " failed");
    auto user = std::make_shared<SignedInUser>();
    user->UserId = task.Result().Uid;
    user->Email = task.Result().Email;
    // Set by hand, because the accounts client is called directly and not through the
    // authentication service. The instance exists since the constructor placed it.
    FirebaseAuthenticationManager::Instance()->User = user;
    return user->UserId;
}

std::string BackendTestRun::SignIn(const std::string& email, const std::string& password) {
    auto task = FirebaseServices::Auth().SignInWithPassword(email, password);
    if (!PumpUntil([&] { return task.IsCompleted(); }) || !task.IsCompletedSuccessfully())
        throw std::runtime_error("sign-in of " + email + " failed");
    auto user = std::make_shared<SignedInUser>();
    user->UserId = task.Result().Uid;
    user->Email = task.Result().Email;
    FirebaseAuthenticationManager::Instance()->User = user;
    return user->UserId;
}

void BackendTestRun::InitializeDatabaseManager() {
    // Each call adds a new node and service rather than reusing an earlier one.
    auto* manager = _app->Scene().Root().CreateChild("FirebaseDatabaseManager")->AddComponent<FirebaseDatabaseManager>();
    manager->Initialize();
}

} // namespace testing_app

// dunmarel: the shop client. Parses the command line, wires the app to a
// window or to the headless runner, and nothing else.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Startup/AppSettings.h"
#include "app/Startup/ShopApp.h"
#include "cmd/BackendChoice.h"
#include "cmd/ClientOptions.h"
#include "engine/automation/Driver.h"
#include "engine/log/Debug.h"
#include "engine/runner/HeadlessRunner.h"
#include "platform/host/Browser.h"
#include "platform/host/Clipboard.h"
#include "platform/oauth/SignInPageScript.h"

namespace {

// Lets the driver work on a scene with no window: frames go through a HeadlessRunner and pictures
// through cmd::TakeHeadlessShot. It holds the scene by reference, so the scene has to outlive it.
class HeadlessHost : public engine::automation::DriverHost {
public:
    explicit HeadlessHost(engine::Scene& scene) : _scene(scene), _runner(scene) {}
    engine::Scene& GetScene() override { return _scene; }
    void RunFrame() override { _runner.RunFrame(); }
    bool TakeShot(const std::string& path, std::string& error) override { return cmd::TakeHeadlessShot(_scene, path, error); }

private:
    engine::Scene& _scene;
    engine::HeadlessRunner _runner;
};

// Returns the exit status for main: 0 when the script passes, 1 at its first failing line, 2 when
// the script file cannot be opened. The driver is declared after the host, so it is destroyed
// first and the authorize command never holds a dangling host.
int RunScript(ShopApp& app, const std::string& scriptPath, const std::shared_ptr<engine::MemoryLogSink>& memory) {
    HeadlessHost host(app.Scene());
    engine::automation::Driver driver(host, memory, std::cout);
    // The driver calls these readers anew at each check, so "waitfor @clipboard text=..." sees
    // text that was copied while it waits.
    driver.AddPlace("@clipboard", [] { return platform::Clipboard::GetText(); });
    driver.AddPlace("@browser", [] { return platform::Browser::LastOpened(); });
    // What a person does on the provider's sign-in page that the app opened last.
    driver.AddCommand("authorize", [&host](const std::string& rest) -> std::string {
        std::istringstream words(rest);
        std::string provider, account, decision, extra;
        words >> provider >> account >> decision;
        // The last test succeeds when there is a fourth word, so "authorize P A allow now" is
        // refused just as "authorize P A" is.
        if (provider.empty() || account.empty() || (decision != "allow" && decision != "cancel") || (words >> extra))
            return "authorize needs PROVIDER ACCOUNT allow|cancel, got \"" + rest + "\"";
        // The page address is read at this moment, so an earlier command must already have made
        // the app open the page. The callback steps the same host that the driver steps.
        return platform::oauth::AnswerSignInPage({platform::Browser::LastOpened(), provider, account,
                                                  decision == "allow" ? "Allow" : "Cancel"},
                                                 [&host] { host.RunFrame(); });
    });
    // A dash means standard input, so a file that is really called "-" has to be given as "./-".
    if (scriptPath == "-") return driver.Run(std::cin);
    std::ifstream script(scriptPath);
    if (!script) {
        std::cerr << "dunmarel: cannot read the script " << scriptPath << "\n";
        return 2;
    }
    return driver.Run(script);
}

} // namespace

int main(int argc, char** argv) {
    cmd::ClientOptions options;
    std::string error;
    if (!cmd::ParseClientOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "dunmarel: %s\n%s", error.c_str(), cmd::ClientUsage());
        return 2;
    }
    // Help that was asked for goes to standard output with status 0; the same text after a bad
    // command line goes to standard error with status 2. Either way nothing has been created on
    // disk yet.
    if (options.help) {
        std::fputs(cmd::ClientUsage(), stdout);
        return 0;
    }

    std::error_code ec;
    // The error code is what to test here: a directory that already exists leaves it clear,
    // although the call then returns false.
    std::filesystem::create_directories(options.dataDirectory, ec);
    if (ec) {
        std::fprintf(stderr, "dunmarel: cannot create the data directory %s: %s\n", options.dataDirectory.c_str(), ec.message().c_str());
        return 2;
    }
    // This sink is shared: Debug fills it and the driver's log command reads from it. The sinks
    // are added before the settings load, so messages from there on reach them, and after the
    // directory is made, because the log file lies in it.
    auto memory = std::make_shared<engine::MemoryLogSink>();
    engine::Debug::AddSink(memory);
    engine::Debug::AddSink(std::make_shared<engine::StderrLogSink>(options.verbose ? engine::LogLevel::Info : engine::LogLevel::Warning));
    engine::Debug::AddSink(std::make_shared<engine::FileLogSink>(options.dataDirectory + "/dunmarel.log"));

    std::unique_ptr<AppSettings> settings;
    try {
        settings = std::make_unique<AppSettings>(AppSettings::Load(options.settingsPath));
    } catch (const SettingsError& e) {
        std::fprintf(stderr, "dunmarel: %s\n", e.what());
        return 2;
    }
    // The backend outlives the app: it is declared first and stopped last.
    cmd::BackendChoice backendChoice;
    try {
        // A backend address on the command line wins even when the settings have a Firebase
        // section. Without an address, a missing section starts the embedded backend, and a
        // present one is used as it stands.
        if (!options.backendUrl.empty()) backendChoice = cmd::UseRunningBackend(options.backendUrl);
        else if (!settings->Root().contains("Firebase")) backendChoice = cmd::StartEmbeddedBackend(options.dataDirectory, nlohmann::json::parse(settings->Section("LocalBackend").dump()));
        else engine::Debug::Log("Talking to the hosted project of " + options.settingsPath);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dunmarel: the local backend cannot start: %s\n", e.what());
        return 2;
    }
    if (!backendChoice.firebase.is_null()) {
        settings->SetSection("Firebase", backendChoice.firebase);
        // The courier values are laid over the existing section key by key, so keys the backend
        // does not give are kept: {a: 1, b: 2} with {b: 3} becomes {a: 1, b: 3}.
        auto courier = settings->Section("CourierManager");
        for (const auto& [key, value] : backendChoice.courier.items()) courier[key] = value;
        settings->SetSection("CourierManager", std::move(courier));
        engine::Debug::Log("Talking to " + backendChoice.description);
    }

    std::unique_ptr<ShopApp> app;
    try {
        // The settings are moved into the app, so every change to a section has to be made above
        // this line and *settings must not be read below it.
        app = std::make_unique<ShopApp>(std::move(*settings), ShopAppOptions{options.dataDirectory});
    } catch (const SettingsError& e) {
        std::fprintf(stderr, "dunmarel: %s\n", e.what());
        return 2;
    }
    try {
        app->Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dunmarel: start-up failed: %s\n", e.what());
        return 2;
    }

    if (options.headless) {
        if (!options.scriptPath.empty()) {
            int status = RunScript(*app, options.scriptPath, memory);
            app.reset();
            return status;
        }
        // Without a script the headless app runs until it is stopped.
        engine::HeadlessRunner runner(app->Scene());
        for (;;) runner.RunFrame();
    }
    return cmd::RunWindow(*app, options);
}

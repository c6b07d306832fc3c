#pragma once
// The command line of dunmarel.

#include <string>

class ShopApp;
namespace engine {
class Scene;
}

namespace cmd {

struct ClientOptions {
    bool headless = false;
    bool help = false;
    bool verbose = false;
    std::string scriptPath;
    std::string dataDirectory;
    std::string settingsPath;
    std::string backendUrl; // --backend URL: a running dunmarel-backend
};

bool ParseClientOptions(int argc, char** argv, ClientOptions& options, std::string& error);
const char* ClientUsage();

// The window build; a one-line message and status 2 when no display is available.
int RunWindow(ShopApp& app, const ClientOptions& options);
bool TakeHeadlessShot(engine::Scene& scene, const std::string& path, std::string& error);

} // namespace cmd

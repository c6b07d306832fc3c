#pragma once
// Connectivity and the local encryption key. The key is a setting (from the
// private secrets file or the environment), never a value of the code. At
// start-up the service checks that the backend's web hosting answers and
// records the result in NetworkState; an unreachable backend never holds the
// start-up.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Bases/Singleton.h"

namespace Dunmarel::Assets::Scripts::Managers {

enum class NetworkStateEnum : int { Online = 0, Offline = 1 };

// The connectivity probe's settings (section "DatabaseManager").
struct ConnectivitySettings {
    // The root address of the backend's web hosting; a plain GET goes there.
    std::string HostingUrl;
};

class DatabaseManager : public Singleton<DatabaseManager> {
public:
    static constexpr std::string_view FullTypeName = "Dunmarel.Assets.Scripts.Managers.DatabaseManager";
    // The wait between the probe's answer and its report.
    static constexpr double kReportDelaySeconds = 1.0;

    // Result of the last connectivity check; Online until the first one ends.
    NetworkStateEnum NetworkState = NetworkStateEnum::Online;
    // The configured key of the local files (set from the settings at start-up).
    std::string EncryptionKey;
    ConnectivitySettings Settings;

    std::vector<std::uint8_t> EncryptionKeyBytes() const { return {EncryptionKey.begin(), EncryptionKey.end()}; }

    // Creation hook: local files read the key through this service.
    void Awake() override;
    // Runs the connectivity check and reports ready whatever its result.
    void Initialize() override;
    // GET of the hosting root, NetworkState from its outcome, one second's
    // wait, then onTestConnectionFinished(reachable). The body is not read.
    void TestConnection(std::function<void(bool)> onTestConnectionFinished);

private:
    engine::Routine TestConnectionRoutine(std::function<void(bool)> onTestConnectionFinished);
};

} // namespace Dunmarel::Assets::Scripts::Managers

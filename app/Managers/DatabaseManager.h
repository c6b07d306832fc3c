#pragma once
// Connectivity and the local encryption key. The key is a setting (from the
// private secrets file or the environment), never a value of the code.

#include <cstdint>
#include <string>
#include <vector>

#include "app/Bases/Singleton.h"

namespace Dunmarel::Assets::Scripts::Managers {

enum class NetworkStateEnum : int { Online = 0, Offline = 1 };

class DatabaseManager : public Singleton<DatabaseManager> {
public:
    static constexpr std::string_view FullTypeName = "Dunmarel.Assets.Scripts.Managers.DatabaseManager";

    // The configured key of the local files (set from the settings at start-up).
    std::string EncryptionKey;
    NetworkStateEnum NetworkState = NetworkStateEnum::Online;

    std::vector<std::uint8_t> EncryptionKeyBytes() const { return {EncryptionKey.begin(), EncryptionKey.end()}; }

    // Creation hook: local files read the key through this service.
    void Awake() override;
    void Initialize() override { Singleton::Initialize(); }
};

} // namespace Dunmarel::Assets::Scripts::Managers

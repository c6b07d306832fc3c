#include "app/Managers/DatabaseManager.h"

#include "app/Utilities/Utility.h"

namespace Dunmarel::Assets::Scripts::Managers {

void DatabaseManager::Awake() {
    Singleton::Awake();
    engine::Ref<DatabaseManager> self(this);
    Utilities::Utility::SetEncryptionKeySource([self]() -> std::vector<std::uint8_t> {
        auto* manager = self.Get();
        return manager ? manager->EncryptionKeyBytes() : std::vector<std::uint8_t>{};
    });
}

} // namespace Dunmarel::Assets::Scripts::Managers

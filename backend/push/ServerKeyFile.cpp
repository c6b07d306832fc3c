#include "backend/push/ServerKeyFile.h"

#include "backend/common/SecretFile.h"
#include "backend/push/PushToken.h"

namespace backend::push {

std::string ReadServerKey(const std::filesystem::path& dataDir) { return secrets::ReadFirstLine(dataDir / kServerKeyFileName); }

std::string LoadOrCreateServerKey(const std::filesystem::path& dataDir) {
    return secrets::LoadOrCreate(dataDir / kServerKeyFileName, MakeServerKey,
                                 [](const std::string& key) { return key.size() >= 32; }, "usable server key");
}

} // namespace backend::push

#include "backend/courier/CourierKey.h"

#include "backend/common/Encoding.h"
#include "backend/common/SecretFile.h"

namespace backend::courier {
namespace {

bool IsKey(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

} // namespace

std::string LoadOrCreateCourierKey(const std::filesystem::path& dataDir, const nlohmann::json& settings) {
    if (settings.is_object()) {
        auto it = settings.find("courierApiKey");
        if (it != settings.end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
    }
    return secrets::LoadOrCreate(
        dataDir / kCourierKeyFileName, [] { return encoding::ToHex(encoding::RandomBytes(16)); }, IsKey,
        "32-character hexadecimal key");
}

} // namespace backend::courier

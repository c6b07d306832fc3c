/*
 * Reads the local-file encryption key from a JSON file in the private folder, writes a generated
 * one back when the file holds no usable key, and lets the environment replace the result. The
 * caller's object is assigned only after the steps that can return an error, so a failure leaves
 * it unchanged.
 */
#include "app/Startup/Secrets.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "app/Utilities/Utility.h"
#include "engine/log/Debug.h"
#include "platform/files/Files.h"
#include "platform/files/Paths.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;
using engine::Status;
using engine::StatusCode;

Status Secrets::LoadOrCreate(const std::string& privateFolder, Secrets* secrets) {
    if (Status made = platform::Files::CreatePrivateFolder(privateFolder); !made.Ok()) return made;
    const std::string path = platform::Paths::Join(privateFolder, "secrets.json");
    auto content = platform::Files::ReadFile(path);
    if (!content.Ok()) return content.Status;
    nlohmann::json stored = nlohmann::json::object();
    if (content.Exists) {
        // The last argument turns exceptions off: bad input yields a discarded value, tested next.
        stored = nlohmann::json::parse(content.Text(), nullptr, false);
        if (stored.is_discarded())
            return Status::Error(StatusCode::InvalidData, path + " is not valid JSON; move it away to create new secrets");
        if (!stored.is_object())
            return Status::Error(StatusCode::InvalidData, path + " is not a JSON object; move it away to create new secrets");
    }
    auto key = stored.find("EncryptionKey");
    // A non-text or empty key counts as missing. Other members of the object survive the rewrite.
    if (key == stored.end() || !key->is_string() || key->get<std::string>().empty()) {
        stored["EncryptionKey"] = Utility::GenerateRandomPW(24);
        if (Status written = platform::Files::WriteFile(path, stored.dump(2), platform::FileAccess::OwnerOnly); !written.Ok())
            return written;
        engine::Debug::Log("Created the private secrets file " + path);
    }
    secrets->EncryptionKey = stored["EncryptionKey"].get<std::string>();
    // The override stays in memory and the file keeps its own key; an empty variable counts as
    // unset.
    if (const char* fromEnv = std::getenv("DUNMAREL_ENCRYPTION_KEY"); fromEnv && *fromEnv) secrets->EncryptionKey = fromEnv;
    return Status::Success();
}

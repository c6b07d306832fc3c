#include "cmd/BackendChoice.h"

#include "backend/Backend.h"
#include "backend/admin/ClientConfig.h"
#include "engine/log/Debug.h"

namespace cmd {

// These are defined here because the header only forward-declares Backend, and unique_ptr needs
// the full type to delete it.
BackendChoice::BackendChoice() = default;
BackendChoice::BackendChoice(BackendChoice&&) noexcept = default;
BackendChoice& BackendChoice::operator=(BackendChoice&&) noexcept = default;
BackendChoice::~BackendChoice() {
    // Null for a backend at a given URL and in a moved-from object.
    if (embedded) embedded->Stop();
}

BackendChoice StartEmbeddedBackend(const std::string& dataDirectory, const nlohmann::json& backendSettings) {
    BackendChoice choice;
    backend::BackendOptions options;
    options.dataDir = dataDirectory + "/backend";
    options.port = 0;
    options.settings = backendSettings.is_object() ? backendSettings : nlohmann::json::object();
    const nlohmann::json settings = options.settings; // the client takes the key and project the backend was given
    // The backend writes from its own threads; its lines go to a file of their own.
    auto sink = std::make_shared<engine::FileLogSink>(dataDirectory + "/backend.log");
    options.log = [sink](const std::string& line) { sink->Write(engine::LogLevel::Info, line); };
    choice.embedded = std::make_unique<backend::Backend>(std::move(options));
    choice.embedded->Start();
    choice.firebase = backend::admin::ClientConfig(choice.embedded->BaseUrl(), settings);
    choice.courier = backend::admin::CourierClientConfig(choice.embedded->BaseUrl(), choice.embedded->CourierApiKey());
    choice.description = "the local backend at " + choice.embedded->BaseUrl() + " (data in " + dataDirectory + "/backend)";
    return choice;
}

BackendChoice UseRunningBackend(const std::string& url) {
    BackendChoice choice;
    choice.firebase = backend::admin::ClientConfig(url, nlohmann::json::object());
    choice.courier = backend::admin::CourierClientConfig(url, "");
    choice.courier.erase("ApiKey");
    choice.description = "the backend at " + url;
    return choice;
}

} // namespace cmd

#pragma once
// The remote configuration fetch of the client SDKs:
//   POST [/firebaseremoteconfig.googleapis.com]/v1/projects/<project>/namespaces/<namespace>:fetch?key=K
// The values come from the backend settings ("remoteConfig": {"server_messenger_token": "..."});
// every value is answered as a text. The reply carries an ETag; a request
// whose If-None-Match names it gets state NO_CHANGE.

#include <string>

#include <nlohmann/json.hpp>

#include "backend/ServiceContext.h"
#include "backend/http/Route.h"

namespace backend::remoteconfig {

class RemoteConfigService final : public Service {
public:
    explicit RemoteConfigService(const ServiceContext& context);

    std::vector<Route> Routes() override;

private:
    HttpResponse Fetch(const HttpRequest& request);

    std::string _apiKey;
    nlohmann::ordered_json _entries;
    std::string _etag;
};

} // namespace backend::remoteconfig

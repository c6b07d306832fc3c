#pragma once
// The web hosting root: GET / (and /index.html) answers a small page with 200,
// which is all the client's connectivity check asks of it.

#include "backend/http/Route.h"

namespace backend::hosting {

class HostingService final : public Service {
public:
    std::vector<Route> Routes() override;
};

} // namespace backend::hosting

#pragma once
// The web hosting root: GET / (and /index.html) answers a small page with 200,
// which is all the client's connectivity check asks of it.

#include "backend/http/HttpMessage.h"

namespace backend::hosting {

class HostingService final : public Service {
public:
    bool Matches(const HttpRequest& request) const override;
    HttpResponse Handle(const HttpRequest& request) override;
};

} // namespace backend::hosting

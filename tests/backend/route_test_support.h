#pragma once
// Calling a service the way the server does: through a route table of its
// own routes, so a test reaches the handler the server would pick, with the
// path parameters filled in.

#include <gtest/gtest.h>

#include "backend/http/Route.h"
#include "backend/server/RouteTable.h"

namespace backend::testing {

// Whether one of the service's routes takes the request.
inline bool TakesRequest(Service& service, const HttpRequest& request) {
    return server::RouteTable(service.Routes()).Find(request).has_value();
}

// The answer of the route that takes the request; the route must answer at once.
inline HttpResponse Call(Service& service, HttpRequest request) {
    server::RouteTable table(service.Routes());
    auto match = table.Find(request);
    if (!match) {
        ADD_FAILURE() << "no route takes " << request.method << " " << request.path;
        return HttpResponse::Json(0, "");
    }
    const auto* answer = std::get_if<AnswerHandler>(&match->route->handler);
    if (!answer) {
        ADD_FAILURE() << "the route of " << request.method << " " << request.path << " does not answer at once";
        return HttpResponse::Json(0, "");
    }
    request.params = std::move(match->params);
    return (*answer)(request);
}

} // namespace backend::testing

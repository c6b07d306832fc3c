/*
 * Serves one fixed HTML page at / and /index.html for GET and HEAD, and answers other methods on
 * those two paths with 405; neither handler looks at the request.
 */
#include "backend/hosting/HostingService.h"

namespace backend::hosting {
namespace {

HttpResponse Page(const HttpRequest&) {
    HttpResponse response;
    response.contentType = "text/html; charset=utf-8";
    response.status = 200;
    response.body =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Dunmarel</title></head>\n"
        "<body><h1>Dunmarel</h1><p>The shop's backend is running.</p></body></html>\n";
    return response;
}

HttpResponse NotAllowed(const HttpRequest&) {
    HttpResponse response;
    response.contentType = "text/html; charset=utf-8";
    response.status = 405;
    response.headers.emplace_back("Allow", "GET, HEAD");
    response.body = "<!DOCTYPE html>\n<html><body><p>Method not allowed.</p></body></html>\n";
    return response;
}

} // namespace

std::vector<Route> HostingService::Routes() {
    std::vector<Route> routes;
    for (const char* path : {"/", "/index.html"}) {
        routes.push_back({.methods = {"GET", "HEAD"}, .pattern = path, .handler = AnswerHandler(Page)});
        // A route without methods takes any method but loses to one that lists it, so GET and HEAD
        // still reach Page while a POST lands here.
        routes.push_back({.pattern = path, .handler = AnswerHandler(NotAllowed)});
    }
    return routes;
}

} // namespace backend::hosting

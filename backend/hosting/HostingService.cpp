#include "backend/hosting/HostingService.h"

namespace backend::hosting {

bool HostingService::Matches(const HttpRequest& request) const {
    return request.path == "/" || request.path == "/index.html";
}

HttpResponse HostingService::Handle(const HttpRequest& request) {
    HttpResponse response;
    response.contentType = "text/html; charset=utf-8";
    if (request.method != "GET" && request.method != "HEAD") {
        response.status = 405;
        response.headers.emplace_back("Allow", "GET, HEAD");
        response.body = "<!DOCTYPE html>\n<html><body><p>Method not allowed.</p></body></html>\n";
        return response;
    }
    response.status = 200;
    response.body =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Dunmarel</title></head>\n"
        "<body><h1>Dunmarel</h1><p>The shop's backend is running.</p></body></html>\n";
    return response;
}

} // namespace backend::hosting

/*
 * Takes a server address apart, sends one request over a new connection and returns the status and
 * body. The address and method are checked before any network work. Failures of the address, the
 * method or the connection become ShopDataError, so callers have one type to catch; an HTTP error
 * status is no failure here and is returned like any other.
 */
#include "backend/admin/LoopbackCall.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "backend/admin/ShopData.h"

namespace backend::admin {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

LoopbackReply LoopbackCall(const std::string& url, const std::string& method, const std::string& target,
                           const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body) {
    const std::string prefix = "http://";
    if (url.rfind(prefix, 0) != 0) throw ShopDataError("the server's address is not http: " + url);
    std::string hostPort = url.substr(prefix.size());
    if (auto slash = hostPort.find('/'); slash != std::string::npos) hostPort.resize(slash);
    auto colon = hostPort.rfind(':');
    if (colon == std::string::npos) throw ShopDataError("the server's address has no port: " + url);
    const std::string host = hostPort.substr(0, colon);
    const std::string port = hostPort.substr(colon + 1);
    // Method names are matched with their case, so "get" is refused where "GET" is known.
    const http::verb verb = http::string_to_verb(method);
    if (verb == http::verb::unknown) throw ShopDataError("not an HTTP method: " + method);
    try {
        net::io_context ioc;
        net::ip::tcp::resolver resolver(ioc);
        beast::tcp_stream stream(ioc);
        stream.expires_after(std::chrono::seconds(30));
        stream.connect(resolver.resolve(host, port));
        http::request<http::string_body> request(verb, target, 11);
        request.set(http::field::host, host);
        // set replaces a field of the same name, so a later header wins over an earlier one, and
        // over the host above.
        for (const auto& [name, value] : headers) request.set(name, value);
        request.body() = body;
        // Works out Content-Length from the body, so it must come after the body is set.
        request.prepare_payload();
        http::write(stream, request);
        beast::flat_buffer buffer;
        http::response<http::string_body> response;
        http::read(stream, buffer, response);
        return {static_cast<int>(response.result_int()), std::move(response.body())};
    } catch (const beast::system_error& e) {
        throw ShopDataError("cannot reach the backend at " + host + ":" + port + ": " + e.code().message());
    }
}

} // namespace backend::admin

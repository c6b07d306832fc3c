#pragma once
// What to send: method, address, headers, body and time-out. Bodies are raw
// bytes held in a std::string; FormEncode builds the form-field body.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class HttpMethod { Get, Post, Put, Patch, Delete };
const char* HttpMethodName(HttpMethod method);

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
using FormFields = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes everything but unreserved characters (A-Z a-z 0-9 - . _ ~).
std::string UrlEncode(std::string_view text);
// name=value pairs joined by "&", names and values URL-encoded
// (application/x-www-form-urlencoded, spaces as "%20").
std::string FormEncode(const FormFields& fields);

struct HttpRequest {
    static constexpr double kDefaultTimeoutSeconds = 30;

    HttpMethod Method = HttpMethod::Get;
    std::string Url;
    HttpHeaders Headers;
    std::string Body;
    // The whole exchange must finish within this time, or it fails as a
    // network failure; 0 waits without limit. A stream uses it for connecting.
    double TimeoutSeconds = kDefaultTimeoutSeconds;
    bool FollowRedirects = true;

    static HttpRequest Get(std::string url);
    static HttpRequest Delete(std::string url);
    // A raw body with its content type (for example "application/json").
    static HttpRequest Post(std::string url, std::string body, std::string_view contentType);
    static HttpRequest Put(std::string url, std::string body, std::string_view contentType);
    static HttpRequest Patch(std::string url, std::string body, std::string_view contentType);
    // A form body, URL-encoded, with its content type.
    static HttpRequest PostForm(std::string url, const FormFields& fields);

    HttpRequest& WithHeader(std::string name, std::string value);
    HttpRequest& WithTimeout(double seconds);
    HttpRequest& WithBytes(const std::vector<std::uint8_t>& bytes, std::string_view contentType);
};

} // namespace platform

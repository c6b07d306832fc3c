/*
 * Builds outgoing HTTP requests and encodes their text. The factory methods fill in method,
 * address, body and content type, and the With methods change the object in place and return it,
 * so calls can be chained. PostForm runs its fields through FormEncode, which passes each name and
 * value through UrlEncode, so separators inside the data cannot be mistaken for real ones. Nothing
 * is sent or checked here.
 */
#include "platform/http/HttpRequest.h"

namespace platform {

const char* HttpMethodName(HttpMethod method) {
    switch (method) {
    case HttpMethod::Get: return "GET";
    case HttpMethod::Post: return "POST";
    case HttpMethod::Put: return "PUT";
    case HttpMethod::Patch: return "PATCH";
    case HttpMethod::Delete: return "DELETE";
    }
    // Reached only by a value outside the enumerators, for example one made by a cast.
    return "GET";
}

std::string UrlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Bytes are taken as unsigned so that c >> 4 stays within 0 to 15 as an index into kHex. UTF-8
    // text is encoded byte by byte: "é" (C3 A9) becomes "%C3%A9".
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string FormEncode(const FormFields& fields) {
    std::string out;
    for (auto& [name, value] : fields) {
        // After the first pair out holds at least "=", so this test works even when names and
        // values are empty. {a, "1 2"}, {b, "&"} gives "a=1%202&b=%26".
        if (!out.empty()) out += '&';
        out += UrlEncode(name);
        out += '=';
        out += UrlEncode(value);
    }
    return out;
}

namespace {
HttpRequest WithBody(HttpMethod method, std::string url, std::string body, std::string_view contentType) {
    HttpRequest request;
    request.Method = method;
    request.Url = std::move(url);
    request.Body = std::move(body);
    // With an empty contentType no header is added.
    if (!contentType.empty()) request.Headers.emplace_back("Content-Type", std::string(contentType));
    return request;
}
} // namespace

HttpRequest HttpRequest::Get(std::string url) {
    // Method keeps its default, HttpMethod::Get.
    HttpRequest request;
    request.Url = std::move(url);
    return request;
}

HttpRequest HttpRequest::Delete(std::string url) {
    HttpRequest request;
    request.Method = HttpMethod::Delete;
    request.Url = std::move(url);
    return request;
}

HttpRequest HttpRequest::Post(std::string url, std::string body, std::string_view contentType) {
    return WithBody(HttpMethod::Post, std::move(url), std::move(body), contentType);
}

HttpRequest HttpRequest::Put(std::string url, std::string body, std::string_view contentType) {
    return WithBody(HttpMethod::Put, std::move(url), std::move(body), contentType);
}

HttpRequest HttpRequest::Patch(std::string url, std::string body, std::string_view contentType) {
    return WithBody(HttpMethod::Patch, std::move(url), std::move(body), contentType);
}

HttpRequest HttpRequest::PostForm(std::string url, const FormFields& fields) {
    return WithBody(HttpMethod::Post, std::move(url), FormEncode(fields), "application/x-www-form-urlencoded");
}

HttpRequest& HttpRequest::WithHeader(std::string name, std::string value) {
    // Appends without replacing: a name given twice is kept twice, in call order.
    Headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

HttpRequest& HttpRequest::WithTimeout(double seconds) {
    TimeoutSeconds = seconds;
    return *this;
}

HttpRequest& HttpRequest::WithBytes(const std::vector<std::uint8_t>& bytes, std::string_view contentType) {
    // Replaces the body but leaves Method alone, so a request made by Get stays a GET that carries
    // a body.
    Body.assign(bytes.begin(), bytes.end());
    if (!contentType.empty()) Headers.emplace_back("Content-Type", std::string(contentType));
    return *this;
}

} // namespace platform

#include "platform/http/HttpTransfer.h"

#include <curl/curl.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/http/HttpCore.h"

// The header writes the buffer size as a plain number because it does not include curl; this stops
// the build if the two sizes ever differ.
static_assert(CURL_ERROR_SIZE == sizeof(platform::detail::HttpTransfer::CurlError));

namespace platform::detail {

namespace {

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    return static_cast<HttpTransfer*>(user)->OnBody(data, size * count) ? size * count : CURL_WRITEFUNC_PAUSE;
}

std::size_t WriteHeader(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<HttpTransfer*>(user)->OnHeaderLine(std::string_view(data, size * count));
    return size * count;
}

// Reads the Location header, so it gives the right answer only once the whole head has been
// collected.
bool IsFollowedRedirect(const HttpTransfer& t) {
    long s = t.Response.Status;
    bool redirect = s == 301 || s == 302 || s == 303 || s == 307 || s == 308;
    return t.Request.FollowRedirects && redirect && t.Response.Header("Location").has_value();
}

constexpr unsigned long long kMaxReservedBody = 256ull << 20;

bool IsContentLength(std::string_view name) {
    constexpr std::string_view wanted = "content-length";
    if (name.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != wanted[i]) return false;
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// Chunked requests are the large replies: a bigger read buffer lets curl take
// a 5 MB body in fewer, larger reads (a frame fewer at 60 pumps a second on
// loopback). Kept to them, since curl holds the buffer for each transfer.
constexpr long kChunkedBufferBytes = 256L << 10;

// Rounds up so that a tiny time-out such as 0.0004 s becomes 1 ms and not 0, which
// CURLOPT_TIMEOUT_MS takes as no limit.
long Milliseconds(double seconds) { return seconds > 0 ? static_cast<long>(std::ceil(seconds * 1000)) : 0; }

} // namespace

HttpTransfer::HttpTransfer(HttpCore& core, HttpRequestId id, HttpRequest request, TransferKind kind)
    : Core(core), Id(id), Kind(kind), Request(std::move(request)) {}

HttpTransfer::~HttpTransfer() {
    if (Easy) curl_easy_cleanup(static_cast<CURL*>(Easy));
    // Freed after the handle, because curl does not copy the header list and the handle refers to
    // it until cleaned up.
    if (HeaderList) curl_slist_free_all(static_cast<curl_slist*>(HeaderList));
}

bool HttpTransfer::Prepare(double idleSeconds, std::string& error) {
    CURL* easy = curl_easy_init();
    if (!easy) {
        error = "The HTTP transport could not make a request handle";
        return false;
    }
    Easy = easy;
    curl_slist* headers = nullptr;
    bool hasExpect = false;
    for (auto& [name, value] : Request.Headers) {
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        headers = curl_slist_append(headers, line.c_str());
        if (curl_strnequal(name.c_str(), "Expect", 7) && name.size() == 6) hasExpect = true;
    }
    // Large bodies would otherwise wait for "100 Continue" first.
    if (!hasExpect) headers = curl_slist_append(headers, "Expect:");
    HeaderList = headers;

    bool ok = curl_easy_setopt(easy, CURLOPT_URL, Request.Url.c_str()) == CURLE_OK;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, CurlError);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WriteHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, Request.FollowRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    // Only web addresses: a redirect must not lead to file:// or other schemes.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");

    // POST is what curl sends with a body; every other method is named (GET too
    // when it carries a body).
    bool sendsBody = Request.Method == HttpMethod::Post || Request.Method == HttpMethod::Put ||
                     Request.Method == HttpMethod::Patch || !Request.Body.empty();
    if (Request.Method == HttpMethod::Get && !sendsBody) curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    else if (Request.Method != HttpMethod::Post) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, HttpMethodName(Request.Method));
    if (sendsBody) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Request.Body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, Request.Body.data());
    }

    if (Kind == TransferKind::EventStream) {
        // A stream stays open as long as the server keeps it: only connecting
        // and silence are limited.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(Request.TimeoutSeconds));
        if (idleSeconds > 0) {
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::ceil(idleSeconds)));
        }
    } else {
        // A request, whole or chunked: the time-out covers the whole exchange.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, Milliseconds(Request.TimeoutSeconds));
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        if (Kind == TransferKind::Chunked) curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kChunkedBufferBytes);
    }
    if (!ok) error = "The address cannot be used: " + Request.Url;
    return ok;
}

std::string HttpTransfer::ErrorText(int curlCode) const {
    // curl leaves the buffer empty when it has no detail; the general text for the code then
    // stands in.
    if (CurlError[0] != '\0') return CurlError;
    return curl_easy_strerror(static_cast<CURLcode>(curlCode));
}

bool HttpTransfer::OnBody(const char* data, std::size_t size) {
    if (!DeliversChunks()) {
        Response.Body.append(data, size);
        return true;
    }
    if (!HeadComplete) { // a reply without a head line of its own
        HeadComplete = true;
        Core.HeadArrived(*this);
    }
    // A large reply arrives in chunks of a bounded size rather than all at
    // once into one string: curl keeps the bytes of a paused transfer and
    // offers them again once it goes on.
    if (!Pending.empty() && Pending.size() + size > kMaxChunkBytes) {
        Paused = true;
        return false;
    }
    Pending.append(data, size);
    Core.MarkDirty(*this);
    return true;
}

void HttpTransfer::OnHeaderLine(std::string_view line) {
    if (line.starts_with("HTTP/")) {
        // A new response begins (after "100 Continue" or a followed redirect).
        Response.Headers.clear();
        Response.Status = 0;
        auto space = line.find(' ');
        if (space != std::string_view::npos) Response.Status = std::strtol(line.data() + space + 1, nullptr, 10);
        return;
    }
    std::string_view trimmed = Trim(line);
    if (trimmed.empty()) {
        bool final = Response.Status >= 200 && !IsFollowedRedirect(*this);
        if (final && DeliversChunks() && !HeadComplete) {
            HeadComplete = true;
            Core.HeadArrived(*this);
            Core.MarkDirty(*this);
        }
        return;
    }
    auto colon = trimmed.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view name = Trim(trimmed.substr(0, colon)), value = Trim(trimmed.substr(colon + 1));
    // A body whose size is announced arrives into one allocation rather than
    // into ever larger copies (a size beyond kMaxReservedBody is not believed).
    if (!DeliversChunks() && Response.Status >= 200 && IsContentLength(name)) {
        const unsigned long long size = std::strtoull(std::string(value).c_str(), nullptr, 10);
        if (size <= kMaxReservedBody) Response.Body.reserve(static_cast<std::size_t>(size));
    }
    Response.Headers.emplace_back(std::string(name), std::string(value));
}

} // namespace platform::detail

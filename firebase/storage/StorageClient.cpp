/*
 * Talks to the object store over HTTP and hands each outcome back as a task. Uploads and metadata
 * reads share Impl::MetadataRequest, downloads call Impl::Send directly, and GetDownloadUrl builds
 * on GetMetadata. Send obtains an ID token, attaches it, starts the request and repeats it once
 * after a 401. Callbacks hold the shared Impl weakly, so a request in flight does not keep it
 * alive, and each callback decides what to do once it is gone.
 */
#include "firebase/storage/StorageClient.h"

#include "engine/core/Scene.h"
#include "firebase/FirebaseError.h"
#include "firebase/auth/AuthClient.h"
#include "firebase/internal/Replies.h"
#include "platform/http/HttpClient.h"

namespace firebase::storage {

using engine::json::Json;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {

// Network failures are sorted out first because they carry no reply worth reading. Otherwise the
// status picks the code and `what` leads the text: a 403 whose error says "Denied" while uploading
// a.png becomes OperationNotAllowed with "uploading a.png: Denied (HTTP 403)".
engine::Failure StorageFailure(const std::string& what, const HttpResponse& response, bool sentToken) {
    if (response.NetworkFailed()) return firebase::detail::NetworkFailure(what, response);
    auto error = firebase::detail::ReadApiError(response.Body);
    std::string message = error && !error->Message.empty() ? error->Message + " (HTTP " + std::to_string(response.Status) + ")"
                                                           : firebase::detail::DescribeStatus(response);
    ErrorCode code = ErrorCode::Failure;
    // The same 401 has two meanings: with a token sent, the token was rejected; without one,
    // nobody was signed in.
    if (response.Status == 401) code = sentToken ? ErrorCode::InvalidUserToken : ErrorCode::NoSignedInUser;
    else if (response.Status == 403) code = ErrorCode::OperationNotAllowed;
    else if (response.Status == 429) code = ErrorCode::TooManyRequests;
    return MakeFailure(code, what + ": " + message);
}

// Numbers are accepted as their JSON digits, so 42 and "42" both give "42". A missing key and a
// value of another type both give an empty text, which callers cannot tell apart.
std::string Text(const Json& doc, const char* key) {
    auto it = doc.find(key);
    if (it == doc.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

} // namespace

// For "t1,t2" this gives "t1"; without a comma the whole text is the token. An empty result means
// there is no usable token, and both address builders test for that.
std::string StorageMetadata::FirstDownloadToken() const {
    auto comma = DownloadTokens.find(',');
    return comma == std::string::npos ? DownloadTokens : DownloadTokens.substr(0, comma);
}

std::optional<StorageMetadata> ParseStorageMetadata(std::string_view json) {
    auto doc = firebase::detail::ParseObject(json);
    if (!doc) return std::nullopt;
    StorageMetadata out;
    out.Name = Text(*doc, "name");
    // The name is the one required field; the others may be absent and then stay empty.
    if (out.Name.empty()) return std::nullopt;
    out.Bucket = Text(*doc, "bucket");
    out.ContentType = Text(*doc, "contentType");
    out.Md5Hash = Text(*doc, "md5Hash");
    out.DownloadTokens = Text(*doc, "downloadTokens");
    out.TimeCreated = Text(*doc, "timeCreated");
    out.Updated = Text(*doc, "updated");
    std::string size = Text(*doc, "size");
    try {
        // stoll throws on text that does not start as a number and on values out of range. Both
        // end as 0, so a Size of 0 can mean empty, absent or unreadable.
        if (!size.empty()) out.Size = std::stoll(size);
    } catch (const std::exception&) {
        out.Size = 0;
    }
    return out;
}

// Has to be owned by a shared_ptr: otherwise weak_from_this gives an empty pointer and Send would
// report the client as closed.
struct StorageClient::Impl : std::enable_shared_from_this<StorageClient::Impl> {
    FirebaseConfig config;
    platform::HttpClient* http = nullptr;
    auth::AuthClient* auth = nullptr;

    std::string BucketUrl() const {
        return firebase::detail::JoinUrl(config.StorageUrl, "b/" + platform::UrlEncode(config.StorageBucket) + "/o");
    }

    std::string ObjectUrl(std::string_view path) const {
        // The path is encoded in one piece, so its inner slashes do not split the address: a/b.png
        // fills the single segment a%2Fb.png.
        return BucketUrl() + "/" + platform::UrlEncode(firebase::detail::TrimSlashes(path));
    }

    // Sends with the ID token; a 401 after a token was sent is tried once more with a fresh one.
    void Send(HttpRequest request, bool retried, std::function<void(const HttpResponse&, bool sentToken)> done) {
        request.TimeoutSeconds = config.RequestTimeoutSeconds;
        std::weak_ptr<Impl> weak = weak_from_this();
        firebase::detail::WithIdToken(auth, retried, [weak, request = std::move(request), retried,
                                                      done = std::move(done)](const std::string& token) mutable {
            auto self = weak.lock();
            // The client went away while the token was being fetched. `done` is still called, with
            // a made-up failed response, so the caller's task completes instead of staying
            // pending.
            if (!self) {
                HttpResponse closed;
                closed.Error = "the file store client was closed";
                done(closed, false);
                return;
            }
            // The header goes on a copy; the untouched request is kept for the retry, which would
            // otherwise carry two Authorization headers.
            HttpRequest withToken = request;
            bool sentToken = !token.empty();
            if (sentToken) withToken.Headers.emplace_back("Authorization", "Firebase " + token);
            self->http->Start(std::move(withToken), [weak, request = std::move(request), retried, sentToken,
                                                     done = std::move(done)](const HttpResponse& response) mutable {
                auto self = weak.lock();
                // All of these must hold for a second try. Without a token a fresh one would
                // change nothing, and passing `retried` as true bounds the recursion: a second 401
                // falls through to `done`.
                if (self && sentToken && !retried && response.Status == 401) {
                    self->Send(std::move(request), true, std::move(done));
                    return;
                }
                // Reached even when the client is gone by now; the response still settles the
                // caller's task, just without a retry.
                done(response, sentToken);
            });
        });
    }

    engine::Task<StorageMetadata> MetadataRequest(HttpRequest request, std::string what) {
        engine::TaskCompletionSource<StorageMetadata> source;
        Send(std::move(request), false, [source, what](const HttpResponse& response, bool sentToken) mutable {
            if (!response.IsSuccess()) {
                source.SetFailure(StorageFailure(what, response, sentToken));
                return;
            }
            // A success status alone is not enough: a body without an object name fails the task
            // rather than yielding empty metadata.
            auto metadata = ParseStorageMetadata(response.Body);
            if (metadata) source.SetResult(std::move(*metadata));
            else
                source.SetFailure(MakeFailure(ErrorCode::Failure, what + ": the reply is not the object's metadata (" +
                                                                      firebase::detail::DescribeStatus(response) + ")"));
        });
        return source.GetTask();
    }
};

StorageClient::StorageClient(FirebaseConfig config, engine::Scene& scene, auth::AuthClient* auth)
    : _impl(std::make_shared<Impl>()) {
    _impl->config = std::move(config);
    _impl->http = &platform::HttpClient::ForScene(scene);
    _impl->auth = auth;
}

StorageClient::~StorageClient() = default;

// The object name travels in the query of a POST to the bucket, not in the path as for reads. An
// explicitly empty content type gets the same fallback as an omitted one.
engine::Task<StorageMetadata> StorageClient::Upload(std::string_view path, std::vector<std::uint8_t> bytes,
                                                    std::string contentType) {
    std::string name = firebase::detail::TrimSlashes(path);
    HttpRequest request = HttpRequest::Post(_impl->BucketUrl() + "?name=" + platform::UrlEncode(name), "",
                                            contentType.empty() ? "application/octet-stream" : contentType);
    // Filled in after construction, since Post was given an empty body; the raw bytes are the
    // whole body.
    request.Body.assign(bytes.begin(), bytes.end());
    return _impl->MetadataRequest(std::move(request), "uploading " + name);
}

engine::Task<StorageMetadata> StorageClient::GetMetadata(std::string_view path) {
    // ObjectUrl trims as well; trimming here makes the failure text name the same object as the
    // address.
    std::string name = firebase::detail::TrimSlashes(path);
    return _impl->MetadataRequest(HttpRequest::Get(_impl->ObjectUrl(name)), "reading the metadata of " + name);
}

engine::Task<std::vector<std::uint8_t>> StorageClient::Download(std::string_view path) {
    std::string name = firebase::detail::TrimSlashes(path);
    std::string what = "downloading " + name;
    engine::TaskCompletionSource<std::vector<std::uint8_t>> source;
    // The address is the one GetMetadata reads; alt=media makes the service answer with the
    // object's bytes instead of its metadata.
    _impl->Send(HttpRequest::Get(_impl->ObjectUrl(name) + "?alt=media"), false,
                [source, what](const HttpResponse& response, bool sentToken) mutable {
                    if (response.IsSuccess()) source.SetResult(response.BodyBytes());
                    else source.SetFailure(StorageFailure(what, response, sentToken));
                });
    return source.GetTask();
}

engine::Task<std::string> StorageClient::GetDownloadUrl(std::string_view path) {
    engine::TaskCompletionSource<std::string> source;
    std::weak_ptr<Impl> weak = _impl;
    GetMetadata(path).ContinueWith([source, weak](engine::Task<StorageMetadata> task) mutable {
        // Impl is needed again to build the address, so a client destroyed in the meantime cancels
        // the task. Cancellation and failure are ruled out before Result is read.
        auto self = weak.lock();
        if (!self || task.IsCanceled()) {
            source.SetCanceled();
        } else if (task.IsFaulted()) {
            source.SetFailures(*task.Exception());
        } else if (task.Result().FirstDownloadToken().empty()) {
            source.SetFailure(MakeFailure(ErrorCode::Failure, "the object " + task.Result().Name + " has no download token"));
        } else {
            // Uses the name from the reply and only the first token: with "t1,t2" the address ends
            // in ?alt=media&token=t1.
            source.SetResult(self->ObjectUrl(task.Result().Name) + "?alt=media&token=" +
                             platform::UrlEncode(task.Result().FirstDownloadToken()));
        }
    });
    return source.GetTask();
}

std::string StorageClient::ObjectUrl(std::string_view path) const { return _impl->ObjectUrl(path); }

// Works from metadata already at hand, without a request. Where GetDownloadUrl fails for lack of a
// token, this returns the address without one.
std::string StorageClient::DownloadUrlFor(const StorageMetadata& metadata) const {
    std::string url = _impl->ObjectUrl(metadata.Name) + "?alt=media";
    if (!metadata.FirstDownloadToken().empty()) url += "&token=" + platform::UrlEncode(metadata.FirstDownloadToken());
    return url;
}

const FirebaseConfig& StorageClient::Config() const { return _impl->config; }

} // namespace firebase::storage

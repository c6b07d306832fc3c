#pragma once
// The file store at /v0/b/<bucket>/o: uploads (media and multipart), object
// metadata and its updates, downloads (alt=media, with or without a download
// token), deletes and listings by prefix. Uploads come whole (media,
// multipart) or in pieces (the resumable protocol: start, upload, finalize,
// query, cancel), under the same rules and size limit. Signed-in users write only below their own folder "<uid>/";
// catalogue pictures below "ShopItemData/" are readable (and listable) by
// everyone; any other read needs the owner's ID token or the object's download
// token, and a listing the owner's ID token. A
// customer's upload larger than the upload limit is refused as the hosted
// store's rules refuse it (403); the shop's own writes have no limit.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/ServiceContext.h"
#include "backend/http/Route.h"
#include "backend/storage/ObjectStore.h"
#include "backend/storage/UploadSessions.h"

namespace backend::storage {

using Clock = std::function<std::int64_t()>; // milliseconds since 1970 UTC

class StorageService final : public Service {
public:
    // The folder whose objects everyone may read.
    static constexpr const char* kPublicFolder = "ShopItemData";

    static constexpr std::size_t kDefaultMaxUploadBytes = 10u << 20;

    // Reads "storageBucket" from context.settings (default "<projectId>.appspot.com",
    // projectId defaulting to "dunmarel-local") and "maxUploadBytes" (default
    // kDefaultMaxUploadBytes). Throws std::invalid_argument for a limit that is
    // not a positive whole number.
    explicit StorageService(const ServiceContext& context, Clock clock = {});

    std::vector<Route> Routes() override;

    const std::string& Bucket() const { return _bucket; }
    std::size_t MaxUploadBytes() const { return _maxUploadBytes; }

    // The shop's own writes (the demo seed, catalogue pictures): no access
    // rules. Throws std::invalid_argument for a name the store refuses.
    ObjectRecord PutObject(const std::string& name, const std::string& bytes, const std::string& contentType);

    // The object's download address below baseUrl ("http://host:port", or
    // empty for a path-absolute address "/v0/b/...").
    std::string DownloadUrl(const ObjectRecord& object, const std::string& baseUrl) const;

    // The metadata JSON the hosted store answers for an object.
    nlohmann::ordered_json Metadata(const ObjectRecord& object) const;

private:
    // What a route does with the bucket's object list or with one object
    // (its decoded name); called once the target names this bucket.
    using ListHandler = HttpResponse (StorageService::*)(const HttpRequest& request);
    using ObjectHandler = HttpResponse (StorageService::*)(const HttpRequest& request, const std::string& name);
    AnswerHandler OnList(ListHandler handler);
    AnswerHandler OnObject(ObjectHandler handler);
    HttpResponse Guarded(const std::function<HttpResponse()>& handler);

    HttpResponse UploadNamedInQuery(const HttpRequest& request);
    HttpResponse ListObjects(const HttpRequest& request);
    HttpResponse ListMethodNotAllowed(const HttpRequest& request);
    HttpResponse ReadObject(const HttpRequest& request, const std::string& name);
    HttpResponse DeleteObject(const HttpRequest& request, const std::string& name);
    HttpResponse UpdateMetadata(const HttpRequest& request, const std::string& name);
    HttpResponse PutObjectRequest(const HttpRequest& request, const std::string& name); // a PATCH in disguise
    HttpResponse ObjectMethodNotAllowed(const HttpRequest& request, const std::string& name);
    HttpResponse UploadToName(const HttpRequest& request, const std::string& name); // the byte upload of some clients
    HttpResponse Upload(const HttpRequest& request, std::string name);
    HttpResponse StartResumable(const HttpRequest& request, std::string name);
    HttpResponse ContinueResumable(const HttpRequest& request, const std::string& id);

    const ServiceContext& _context;
    Clock _clock;
    std::string _bucket;
    std::size_t _maxUploadBytes;
    ObjectStore _store;
    UploadSessions _uploads;
};

// Whether a download of this type is shown in place: pictures, but not SVG,
// which may carry scripts. Everything else is offered as a file.
bool IsInlinePicture(std::string_view contentType);
// The headers every download carries: no type sniffing, a policy that lets
// nothing in the file run or load, and "Content-Disposition: attachment"
// unless it is a picture shown in place.
std::vector<std::pair<std::string, std::string>> DownloadHeaders(const std::string& contentType);

// The bucket name the backend serves, from its settings.
std::string BucketName(const nlohmann::json& settings);

} // namespace backend::storage

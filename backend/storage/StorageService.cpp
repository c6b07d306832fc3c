/*
 * Answers the HTTP requests of a Firebase-style file store: listing, upload, download, metadata
 * changes and deletion. A route's handler passes through OnList or OnObject, which re-read the raw
 * target, check the bucket and the name, and run the member function inside Guarded so that an
 * exception becomes a 500. The handlers then identify the caller, apply the folder rules and call
 * the object store. Uploads meet in Upload, which either stores the body at once or hands over to
 * the resumable pair, StartResumable and ContinueResumable, whose state between requests lives in
 * the upload sessions. The constructor fixes the bucket name and size limit from the settings.
 */
#include "backend/storage/StorageService.h"

#include <chrono>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "backend/common/Encoding.h"
#include "backend/common/ErrorReplies.h"
#include "backend/common/GoogleApi.h"
#include "backend/storage/Multipart.h"
#include "backend/storage/ObjectName.h"

namespace backend::storage {
namespace {

constexpr const char* kPrefix = "/v0/b/";

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

HttpResponse NotFound() { return CodedError(404, "Not Found.  Could not get object", "GET_OBJECT"); }
HttpResponse Denied() { return CodedError(403, "Permission denied."); }

// An absent setting gives the default, but a wrong one throws. This runs in the constructor's
// initializer list, so a zero, negative or fractional limit stops the service from being built.
std::size_t MaxUploadSetting(const nlohmann::json& settings) {
    auto it = settings.find("maxUploadBytes");
    if (it == settings.end()) return StorageService::kDefaultMaxUploadBytes;
    if (!it->is_number_integer() || it->get<std::int64_t>() <= 0)
        throw std::invalid_argument("maxUploadBytes must be a positive whole number of bytes");
    return static_cast<std::size_t>(it->get<std::int64_t>());
}
HttpResponse BadName() { return CodedError(400, "Invalid object name."); }

// "2020-03-06T08:20:47.219Z"
std::string IsoTime(std::int64_t ms) {
    // 1583482847219 splits into 1583482847 whole seconds, which gmtime_r turns into UTC fields,
    // and a remainder of 219 for the milliseconds.
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(ms % 1000));
    return text;
}

// The bucket and the encoded object name of a target "/v0/b/<bucket>/o[/<name>]".
struct Target {
    std::string bucket;
    bool hasObject = false;
    std::string object;   // decoded
    bool decoded = true;  // false when the name's escapes are malformed
};

// Works on the undecoded target. "/v0/b/demo/o/u1%2Fa.png?alt=media" loses its query and prefix,
// the first '/' ends the bucket "demo", and the rest "/o/u1%2Fa.png" yields the object "u1/a.png".
// Decoding before the split would let an escaped '/' in the bucket move the boundary.
std::optional<Target> ParseTarget(const HttpRequest& request) {
    std::string_view raw = request.rawTarget.empty() ? std::string_view(request.path) : request.rawTarget;
    raw = raw.substr(0, raw.find('?'));
    if (raw.rfind(kPrefix, 0) != 0) return std::nullopt;
    raw.remove_prefix(std::char_traits<char>::length(kPrefix));
    size_t slash = raw.find('/');
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;
    Target target;
    auto bucket = encoding::PercentDecode(raw.substr(0, slash));
    if (!bucket) return std::nullopt;
    target.bucket = *bucket;
    std::string_view rest = raw.substr(slash);
    if (rest == "/o" || rest == "/o/") return target;
    if (rest.rfind("/o/", 0) != 0) return std::nullopt;
    target.hasObject = true;
    auto name = encoding::PercentDecode(rest.substr(3));
    // A malformed name is still reported as an object target, so that OnObject can answer 400 for
    // it instead of the 404 an unknown address gets.
    target.decoded = name.has_value();
    if (name) target.object = std::move(*name);
    return target;
}

// Who is asking: nothing when no token was sent; badToken when one was sent
// that this backend did not sign or that has expired.
struct Caller {
    std::optional<AuthClaims> claims;
    bool badToken = false;
};

// Separates three cases: no header is an anonymous caller, a verified token gives claims, and
// everything else sets badToken. The scheme is compared in lower case, so "Bearer abc" and "bearer
// abc" are alike. Without a verifier a token cannot be checked, so a caller who sends one is
// refused rather than treated as anonymous.
Caller IdentifyCaller(const HttpRequest& request, const IdTokenVerifier* verifier) {
    Caller caller;
    const std::string* header = request.Header("authorization");
    if (!header || header->empty()) return caller;
    std::string_view value = *header;
    size_t space = value.find(' ');
    std::string scheme(value.substr(0, space));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string token = space == std::string_view::npos ? std::string() : std::string(value.substr(space + 1));
    if ((scheme != "firebase" && scheme != "bearer") || token.empty() || !verifier) {
        caller.badToken = true;
        return caller;
    }
    caller.claims = verifier->Verify(token);
    caller.badToken = !caller.claims;
    return caller;
}

// The length test demands at least one byte after the slash. For the folder "u1", "u1/a" passes
// with 4 > 3, while "u1" and "u1/" do not, although their first segment matches.
bool InsideFolder(const std::string& name, std::string_view folder) {
    return name.size() > folder.size() + 1 && TopFolder(name) == folder;
}

// Looks only at the first segment, so the name must have passed IsValidObjectName before:
// "u1/../u2/a" would count as inside "u1" here.
bool MayWrite(const Caller& caller, const std::string& name) {
    return caller.claims && InsideFolder(name, caller.claims->uid);
}

// The public folder is open for reading only; writing there still needs a caller whose uid is that
// folder's name.
bool MayReadByName(const Caller& caller, const std::string& name) {
    return InsideFolder(name, StorageService::kPublicFolder) || MayWrite(caller, name);
}

// Compares whole entries of the comma-separated list, never parts of them. With "ab,cd" the
// entries start at 0 and 3; the next start, 6, lies past the length 5 and ends the loop. An empty
// token is refused up front, since it would match an empty list.
bool HoldsToken(const ObjectRecord& object, const std::string& token) {
    if (token.empty()) return false;
    size_t start = 0;
    while (start <= object.downloadTokens.size()) {
        size_t end = object.downloadTokens.find(',', start);
        if (end == std::string::npos) end = object.downloadTokens.size();
        if (object.downloadTokens.compare(start, end - start, token) == 0) return true;
        start = end + 1;
    }
    return false;
}

std::string FirstToken(const ObjectRecord& object) {
    return object.downloadTokens.substr(0, object.downloadTokens.find(','));
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is returned.
std::string BaseName(const std::string& name) { return name.substr(name.rfind('/') + 1); }

// The fields of a metadata update that name download headers.
constexpr const char* kHttpFields[] = {"cacheControl", "contentDisposition", "contentEncoding", "contentLanguage"};

// A stored value that is not a string is treated like an absent one.
std::string HttpField(const ObjectRecord& object, const char* field, const std::string& fallback) {
    auto it = object.httpMetadata.find(field);
    return it != object.httpMetadata.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// A listing is allowed where reading by name is: below the public folder for
// everyone, below "<uid>/" for its owner. The prefix must name the folder
// whole ("<uid>/..."), or it would reach other folders that start alike.
bool MayList(const Caller& caller, const std::string& prefix) {
    const size_t slash = prefix.find('/');
    if (slash == std::string::npos || slash == 0) return false;
    const std::string_view folder(prefix.data(), slash);
    return folder == StorageService::kPublicFolder || (caller.claims && folder == caller.claims->uid);
}

// Caps a page whatever maxResults asks for, and is the page size when the parameter is absent.
constexpr std::size_t kMaxListResults = 1000;

} // namespace

std::string BucketName(const nlohmann::json& settings) {
    std::string project = googleapi::TextSetting(settings, "projectId", "dunmarel-local");
    return googleapi::TextSetting(settings, "storageBucket", project + ".appspot.com");
}

// An empty clock is replaced by the system time; passing one lets the caller control the times
// written to records and sessions. The data directory is shared by the object store and the upload
// sessions.
StorageService::StorageService(const ServiceContext& context, Clock clock)
    : _context(context),
      _clock(clock ? std::move(clock) : Clock(NowMs)),
      _bucket(BucketName(context.settings)),
      _maxUploadBytes(MaxUploadSetting(context.settings)),
      _store(context.dataDir),
      _uploads(context.dataDir) {}

// Stores on behalf of the program itself: the name is checked, but neither folder ownership nor
// the upload limit applies. A bad name throws instead of giving a reply, since there is no request
// to answer.
ObjectRecord StorageService::PutObject(const std::string& name, const std::string& bytes,
                                       const std::string& contentType) {
    if (!IsValidObjectName(name)) throw std::invalid_argument("invalid object name: " + name);
    return _store.Put(name, bytes, contentType, nlohmann::json::object(), _clock());
}

std::vector<std::pair<std::string, std::string>> DownloadHeaders(const std::string& contentType) {
    // The bytes are whatever a customer uploaded, served from the origin that
    // also serves the account pages: never sniffed into something runnable,
    // never run, and offered as a file unless they are a plain picture.
    std::vector<std::pair<std::string, std::string>> headers = {
        {"X-Content-Type-Options", "nosniff"},
        {"Content-Security-Policy", "default-src 'none'; sandbox"},
    };
    if (!IsInlinePicture(contentType)) headers.emplace_back("Content-Disposition", "attachment");
    return headers;
}

// Parameters, blanks and case are dropped before the test, so "Image/PNG; x=1" becomes
// "image/png". The length test rejects a bare "image/" with no subtype.
bool IsInlinePicture(std::string_view contentType) {
    std::string type;
    for (char c : contentType.substr(0, contentType.find(';'))) {
        if (c != ' ' && c != '\t') type += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // SVG pictures carry scripts.
    return type.rfind("image/", 0) == 0 && type.size() > 6 && type != "image/svg+xml";
}

// Only the first download token is put in the address. alt=media belongs to it, because ReadObject
// accepts a token for the bytes but not for the metadata.
std::string StorageService::DownloadUrl(const ObjectRecord& object, const std::string& baseUrl) const {
    return baseUrl + kPrefix + encoding::PercentEncode(_bucket) + "/o/" + encoding::PercentEncode(object.name) +
           "?alt=media&token=" + FirstToken(object);
}

// The 64-bit numbers are written as decimal strings, as the Google Cloud Storage JSON API does, so
// that a client reading JSON numbers as doubles cannot round them.
nlohmann::ordered_json StorageService::Metadata(const ObjectRecord& object) const {
    nlohmann::ordered_json metadata = {
        {"name", object.name},
        {"bucket", _bucket},
        {"generation", std::to_string(object.generation)},
        {"metageneration", std::to_string(object.metageneration)},
        {"contentType", object.contentType},
        {"timeCreated", IsoTime(object.createdAtMs)},
        {"updated", IsoTime(object.updatedAtMs)},
        {"storageClass", "STANDARD"},
        {"size", std::to_string(object.size)},
        {"md5Hash", object.md5Base64},
        {"contentEncoding", HttpField(object, "contentEncoding", "identity")},
        {"contentDisposition",
         HttpField(object, "contentDisposition", "inline; filename*=utf-8''" + encoding::PercentEncode(BaseName(object.name)))},
        {"downloadTokens", object.downloadTokens}};
    // These two have no default to report, so they appear only when set to a non-empty text.
    for (const char* field : {"cacheControl", "contentLanguage"})
        if (auto value = HttpField(object, field, ""); !value.empty()) metadata[field] = value;
    if (!object.customMetadata.empty()) metadata["metadata"] = object.customMetadata;
    return metadata;
}

// The handlers capture this and the screen captures the verifier pointer, so both the service and
// the verifier must outlive the returned routes.
std::vector<Route> StorageService::Routes() {
    const std::string list = "/v0/b/{bucket}/o";
    const std::string object = "/v0/b/{bucket}/o/{name...}";
    // An upload with a token this backend refuses is refused before its body is read.
    ScreenHandler badToken = [verifier = _context.verifier](const HttpRequest& head) -> std::optional<HttpResponse> {
        // The screen can only refuse; it does not pass on who the caller is. Upload therefore
        // identifies the caller again once the body is there.
        if (IdentifyCaller(head, verifier).badToken) return CodedError(401, "Invalid or expired authentication token.");
        return std::nullopt;
    };
    return {
        {.methods = {"POST"}, .pattern = list, .handler = OnList(&StorageService::UploadNamedInQuery), .screen = badToken},
        {.methods = {"GET"}, .pattern = list, .handler = OnList(&StorageService::ListObjects)},
        {.pattern = list, .handler = OnList(&StorageService::ListMethodNotAllowed)},
        {.methods = {"POST"}, .pattern = object, .handler = OnObject(&StorageService::UploadToName), .screen = badToken},
        {.methods = {"GET"}, .pattern = object, .handler = OnObject(&StorageService::ReadObject)},
        {.methods = {"DELETE"}, .pattern = object, .handler = OnObject(&StorageService::DeleteObject)},
        {.methods = {"PATCH"}, .pattern = object, .handler = OnObject(&StorageService::UpdateMetadata)},
        {.methods = {"PUT"}, .pattern = object, .handler = OnObject(&StorageService::PutObjectRequest)},
        {.pattern = object, .handler = OnObject(&StorageService::ObjectMethodNotAllowed)},
        {.pattern = "/v0/b/{rest...}",
         .handler = AnswerHandler([](const HttpRequest&) { return CodedError(404, "Not Found."); })},
    };
}

// The exception's text goes to the log only, and the client gets a general message. A full disk
// during a Put, for example, ends here as a 500.
HttpResponse StorageService::Guarded(const std::function<HttpResponse()>& handler) {
    try {
        return handler();
    } catch (const std::exception& failure) {
        if (_context.log) _context.log(std::string("storage: internal error: ") + failure.what());
        return CodedError(500, "Internal error.");
    }
}

// The routes match the decoded path; the bucket and the object name are read
// from the raw target, where an escaped '/' belongs to the name. A target
// that reads differently there ("/o/" with nothing after it is the list) is
// handled as it reads.
AnswerHandler StorageService::OnList(ListHandler handler) {
    return [this, handler](const HttpRequest& request) {
        return Guarded([&]() -> HttpResponse {
            auto target = ParseTarget(request);
            if (!target || target->bucket != _bucket || target->hasObject) return CodedError(404, "Not Found.");
            return (this->*handler)(request);
        });
    };
}

// Handlers bound here may rely on a decoded name that passed IsValidObjectName, which MayWrite and
// MayReadByName need for their folder test. The permission checks are not made here but in the
// handlers.
AnswerHandler StorageService::OnObject(ObjectHandler handler) {
    return [this, handler](const HttpRequest& request) {
        return Guarded([&]() -> HttpResponse {
            auto target = ParseTarget(request);
            if (!target || target->bucket != _bucket) return CodedError(404, "Not Found.");
            // The pattern for objects can match a target that turns out to be the list, so the
            // method is dispatched once more, in step with the list routes.
            if (!target->hasObject) {
                if (request.method == "POST") return UploadNamedInQuery(request);
                if (request.method == "GET") return ListObjects(request);
                return ListMethodNotAllowed(request);
            }
            if (!target->decoded || !IsValidObjectName(target->object)) return BadName();
            return (this->*handler)(request, target->object);
        });
    };
}

// A missing name is passed on as an empty one: a multipart or resumable upload may still take it
// from its metadata, and otherwise the name check refuses it.
HttpResponse StorageService::UploadNamedInQuery(const HttpRequest& request) {
    const std::string* name = request.Query("name");
    return Upload(request, name ? *name : std::string());
}

HttpResponse StorageService::ListObjects(const HttpRequest& request) {
    Caller caller = IdentifyCaller(request, _context.verifier);
    if (caller.badToken) return CodedError(401, "Invalid or expired authentication token.");
    const std::string* prefixParam = request.Query("prefix");
    const std::string* delimiterParam = request.Query("delimiter");
    const std::string* maxParam = request.Query("maxResults");
    const std::string* tokenParam = request.Query("pageToken");
    const std::string prefix = prefixParam ? *prefixParam : std::string();
    const std::string delimiter = delimiterParam ? *delimiterParam : std::string();
    if (!MayList(caller, prefix)) return Denied();

    std::size_t maxResults = kMaxListResults;
    if (maxParam) {
        std::size_t used = 0;
        long long asked = -1;
        try {
            asked = std::stoll(*maxParam, &used);
        } catch (const std::exception&) {
        }
        // A failed conversion leaves used at 0 and asked at -1, so the one test covers text that
        // is no number, trailing characters as in "10x", and values below 1. A large value such as
        // 5000 is not an error but is lowered to 1000.
        if (used != maxParam->size() || asked < 1) return CodedError(400, "Invalid maxResults.");
        maxResults = std::min<std::size_t>(static_cast<std::size_t>(asked), kMaxListResults);
    }
    // The page token is where the last page stopped, encoded so that clients treat it as opaque.
    std::string cursor;
    if (tokenParam && !tokenParam->empty()) {
        auto decoded = encoding::FromBase64Url(*tokenParam);
        // The cursor must lie under the requested prefix, so a token taken from a listing of
        // another folder is refused.
        if (!decoded || decoded->rfind(prefix, 0) != 0) return CodedError(400, "Invalid pageToken.");
        cursor = std::move(*decoded);
    }

    nlohmann::ordered_json prefixes = nlohmann::ordered_json::array();
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    std::size_t listed = 0;
    bool more = true;
    // With prefix "u/", delimiter "/" and the names "u/a", "u/b/1", "u/b/2" and "u/c", the first
    // batch adds the item "u/a", then the folder "u/b/" at the second name. The cursor jumps to
    // "u/b/" plus 0xFF, and the next batch begins at "u/c". Items and folders count together
    // towards maxResults.
    while (listed < maxResults && more) {
        constexpr std::size_t kBatch = 256;
        std::vector<std::string> names = _store.Names(prefix, cursor, kBatch);
        // A batch that is not full was the last one, unless a folder cuts it short below.
        more = names.size() == kBatch;
        for (const std::string& name : names) {
            // The search starts behind the prefix, so delimiters inside the prefix itself do not
            // count.
            const size_t cut = delimiter.empty() ? std::string::npos : name.find(delimiter, prefix.size());
            if (cut != std::string::npos) {
                // A folder below the prefix, listed once: the cursor passes everything in it
                // (no UTF-8 text holds the byte 0xFF).
                const std::string folder = name.substr(0, cut + delimiter.size());
                prefixes.push_back(folder);
                cursor = folder + '\xff';
                // The rest of this batch is dropped because it may lie in the folder just listed.
                // Even after a short batch another query is needed to find what follows the
                // folder.
                more = true;
                ++listed;
                break;
            }
            items.push_back({{"name", name}, {"bucket", _bucket}});
            cursor = name;
            if (++listed == maxResults) break;
        }
    }
    nlohmann::ordered_json page = {{"prefixes", std::move(prefixes)}, {"items", std::move(items)}};
    // Asks for one further name, so a page that ends exactly at the last object carries no token.
    if (!_store.Names(prefix, cursor, 1).empty()) page["nextPageToken"] = encoding::Base64Url(cursor);
    return HttpResponse::Json(200, page.dump());
}

// A PUT is accepted only as a carrier for PATCH, named in the override header in capitals. Other
// PUT requests get the same answer as an unsupported method.
HttpResponse StorageService::PutObjectRequest(const HttpRequest& request, const std::string& name) {
    const std::string* override = request.Header("x-http-method-override");
    if (override && *override == "PATCH") return UpdateMetadata(request, name);
    return ObjectMethodNotAllowed(request, name);
}

// Only the fields the body names change: a text sets one, null puts it back
// to its default; custom metadata is merged key by key, a key holding null
// removed, and "metadata": null removes them all. Other fields are the
// store's own and are left as they are.
HttpResponse StorageService::UpdateMetadata(const HttpRequest& request, const std::string& name) {
    Caller caller = IdentifyCaller(request, _context.verifier);
    if (caller.badToken) return CodedError(401, "Invalid or expired authentication token.");
    // Checked before the lookup, so a caller without rights gets 403 whether or not the object
    // exists.
    if (!MayWrite(caller, name)) return Denied();
    auto object = _store.Find(name);
    if (!object) return NotFound();
    auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object()) return CodedError(400, "Invalid metadata: a JSON object is expected.");

    std::string contentType = object->contentType;
    if (auto it = body.find("contentType"); it != body.end()) {
        if (it->is_null()) contentType = "application/octet-stream";
        else if (it->is_string()) contentType = it->get<std::string>();
        else return CodedError(400, "Invalid metadata: contentType must be a string.");
    }
    // The changes are made on copies and stored in one step at the end, so a field of the wrong
    // type further on leaves the object untouched.
    nlohmann::json http = object->httpMetadata;
    for (const char* field : kHttpFields) {
        auto it = body.find(field);
        if (it == body.end()) continue;
        if (it->is_null()) http.erase(field);
        else if (it->is_string()) http[field] = *it;
        else return CodedError(400, std::string("Invalid metadata: ") + field + " must be a string.");
    }
    nlohmann::json custom = object->customMetadata;
    if (auto it = body.find("metadata"); it != body.end()) {
        if (it->is_null()) {
            custom = nlohmann::json::object();
        } else if (it->is_object()) {
            // A stored {"a":"1","b":"2"} and a body of {"a":null,"c":"3"} give {"b":"2","c":"3"}.
            for (auto entry = it->begin(); entry != it->end(); ++entry) {
                if (entry.key() == "firebaseStorageDownloadTokens") continue; // the store keeps its own
                if (entry->is_null()) custom.erase(entry.key());
                else if (entry->is_string()) custom[entry.key()] = *entry;
                else return CodedError(400, "Invalid metadata: custom metadata values must be strings.");
            }
        } else {
            return CodedError(400, "Invalid metadata: metadata must be an object.");
        }
    }
    auto updated = _store.UpdateMetadata(name, contentType, http, custom, _clock());
    // The object was there at the first lookup; this covers its being gone by the time of the
    // update.
    if (!updated) return NotFound();
    return HttpResponse::Json(200, Metadata(*updated).dump());
}

HttpResponse StorageService::ListMethodNotAllowed(const HttpRequest&) {
    return CodedError(405, "Method not allowed.");
}

HttpResponse StorageService::DeleteObject(const HttpRequest& request, const std::string& name) {
    Caller caller = IdentifyCaller(request, _context.verifier);
    if (caller.badToken) return CodedError(401, "Invalid or expired authentication token.");
    if (!MayWrite(caller, name)) return Denied();
    if (!_store.Remove(name)) return NotFound();
    HttpResponse response;
    response.status = 204;
    return response;
}

// A refused token is reported as 401 before the method is judged, as in the other object handlers.
HttpResponse StorageService::ObjectMethodNotAllowed(const HttpRequest& request, const std::string&) {
    Caller caller = IdentifyCaller(request, _context.verifier);
    if (caller.badToken) return CodedError(401, "Invalid or expired authentication token.");
    return CodedError(405, "Method not allowed.");
}

HttpResponse StorageService::ReadObject(const HttpRequest& request, const std::string& name) {
    Caller caller = IdentifyCaller(request, _context.verifier);
    if (caller.badToken) return CodedError(401, "Invalid or expired authentication token.");

    const std::string* alt = request.Query("alt");
    bool media = alt && *alt == "media";
    bool mayRead = MayReadByName(caller, name);
    // Looked up before the decision, because a download token can only be compared with the record
    // that holds it.
    auto object = _store.Find(name);
    if (!mayRead) {
        const std::string* token = request.Query("token");
        // A missing object gives 403 here as well, so someone without read rights cannot find out
        // which names exist. Only those who may read by name reach the 404 below.
        if (!media || !token || !object || !HoldsToken(*object, *token)) return Denied();
    }
    if (!object) return NotFound();
    if (!media) return HttpResponse::Json(200, Metadata(*object).dump());

    auto bytes = _store.ReadBytes(*object);
    // ReadBytes also returns nothing when the file's length differs from the record, so the log
    // line covers that case too.
    if (!bytes) {
        if (_context.log) _context.log("storage: the file of object " + name + " is missing");
        return CodedError(500, "Internal error.");
    }
    HttpResponse response;
    response.status = 200;
    response.contentType = object->contentType;
    // The disposition sent follows from the content type; of the stored header fields only
    // cacheControl is added to the reply.
    response.headers = DownloadHeaders(object->contentType);
    if (auto cache = HttpField(*object, "cacheControl", ""); !cache.empty()) response.headers.emplace_back("Cache-Control", cache);
    response.body = std::move(*bytes);
    return response;
}

HttpResponse StorageService::UploadToName(const HttpRequest& request, const std::string& name) {
    return Upload(request, name);
}

HttpResponse StorageService::Upload(const HttpRequest& request, std::string name) {
    Caller caller = IdentifyCaller(request, _context.verifier);
    if (caller.badToken) return CodedError(401, "Invalid or expired authentication token.");

    const std::string* protocol = request.Header("x-goog-upload-protocol");
    // Tested before the protocol, so a later piece needs only its upload_id and may leave the
    // protocol header out. The name is not passed on, since the session holds it.
    if (const std::string* id = request.Query("upload_id")) return ContinueResumable(request, *id);
    if (protocol && *protocol == "resumable") return StartResumable(request, std::move(name));
    const std::string* type = request.Header("content-type");
    // Either sign is enough: the protocol header or the content type. Without one of them the body
    // is taken as the object's bytes as it stands.
    bool multipart = (protocol && *protocol == "multipart") ||
                     (type && type->rfind("multipart/related", 0) == 0);
    if (protocol && *protocol != "multipart" && *protocol != "raw") {
        return CodedError(400, "Unknown upload protocol.");
    }

    std::string bytes;
    std::string contentType = type && !type->empty() ? *type : "application/octet-stream";
    nlohmann::json custom = nlohmann::json::object();
    nlohmann::json http = nlohmann::json::object();
    if (multipart) {
        auto upload = ParseMultipartRelated(type ? *type : std::string(), request.body);
        if (!upload) return CodedError(400, "Invalid multipart request.");
        // A name from the path or the query wins; the metadata's name only fills an empty one.
        if (name.empty() && upload->metadata.contains("name") && upload->metadata["name"].is_string()) {
            name = upload->metadata["name"].get<std::string>();
        }
        // The request's own type describes the multipart envelope, not the object. The metadata's
        // contentType comes first, then the type of the bytes part, then the general binary type.
        auto declared = upload->metadata.find("contentType");
        if (declared != upload->metadata.end() && declared->is_string()) {
            contentType = declared->get<std::string>();
        } else {
            contentType = upload->contentType.empty() ? "application/octet-stream" : upload->contentType;
        }
        auto extra = upload->metadata.find("metadata");
        if (extra != upload->metadata.end() && extra->is_object()) {
            custom = *extra;
            custom.erase("firebaseStorageDownloadTokens"); // the store makes its own
        }
        for (const char* field : kHttpFields) {
            auto value = upload->metadata.find(field);
            if (value != upload->metadata.end() && value->is_string()) http[field] = *value;
        }
        bytes = std::move(upload->bytes);
    } else {
        bytes = request.body;
    }

    // Must come before MayWrite, and here rather than only in OnObject, because the name may have
    // come from the query or the metadata. A body of exactly the limit is accepted; a larger one
    // gets the same 403 as a foreign folder.
    if (!IsValidObjectName(name)) return BadName();
    if (!MayWrite(caller, name) || bytes.size() > _maxUploadBytes) return Denied();
    ObjectRecord object = _store.Put(name, bytes, contentType, custom, _clock(), http);
    return HttpResponse::Json(200, Metadata(object).dump());
}

namespace {

// The commands of X-Goog-Upload-Command ("upload, finalize"), lower case.
std::vector<std::string> UploadCommands(const HttpRequest& request) {
    std::vector<std::string> commands;
    const std::string* header = request.Header("x-goog-upload-command");
    if (!header) return commands;
    std::string current;
    // The added comma closes the last command, so "Upload, finalize" gives "upload" and "finalize"
    // without a special case after the loop. Empty entries are skipped.
    for (char c : *header + ",") {
        if (c == ',') {
            if (!current.empty()) commands.push_back(current);
            current.clear();
        } else if (c != ' ' && c != '\t') {
            current += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return commands;
}

bool Has(const std::vector<std::string>& commands, std::string_view command) {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

std::optional<std::int64_t> WholeNumber(const std::string* text) {
    // 18 digits always fit a signed 64-bit number, whose largest value has 19, so the sum below
    // cannot overflow. Signs and blanks are refused as non-digits.
    if (!text || text->empty() || text->size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (char c : *text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

HttpResponse UploadStatus(int status, const std::string& state, std::optional<std::int64_t> received = std::nullopt,
                          std::string body = {}) {
    // The status is set after this line because a reply without a body starts from a default
    // response.
    HttpResponse response = body.empty() ? HttpResponse{} : HttpResponse::Json(status, std::move(body));
    response.status = status;
    response.headers.emplace_back("X-Goog-Upload-Status", state);
    if (received) response.headers.emplace_back("X-Goog-Upload-Size-Received", std::to_string(*received));
    return response;
}

} // namespace

// The start of a resumable upload: the object's name and metadata (the body
// is the metadata JSON), checked against the rules and the size limit now,
// and the address the pieces go to.
HttpResponse StorageService::StartResumable(const HttpRequest& request, std::string name) {
    // Upload has already turned away bad tokens, so the caller is either anonymous or verified
    // here. MayWrite below stops the anonymous one.
    Caller caller = IdentifyCaller(request, _context.verifier);
    if (!Has(UploadCommands(request), "start")) return CodedError(400, "A resumable upload begins with the command start.");
    nlohmann::json metadata = request.body.empty() ? nlohmann::json::object() : nlohmann::json::parse(request.body, nullptr, false);
    if (!metadata.is_object()) return CodedError(400, "Invalid metadata: a JSON object is expected.");
    if (name.empty() && metadata.contains("name") && metadata["name"].is_string()) name = metadata["name"].get<std::string>();
    if (!IsValidObjectName(name)) return BadName();
    if (!MayWrite(caller, name)) return Denied();

    UploadSession session;
    session.name = name;
    // MayWrite succeeded, so claims holds a value. ContinueResumable compares this uid with that
    // of whoever sends the later pieces.
    session.uid = caller.claims->uid;
    const std::string* headerType = request.Header("x-goog-upload-header-content-type");
    if (metadata.contains("contentType") && metadata["contentType"].is_string()) session.contentType = metadata["contentType"];
    else if (headerType && !headerType->empty()) session.contentType = *headerType;
    else session.contentType = "application/octet-stream";
    if (auto extra = metadata.find("metadata"); extra != metadata.end() && extra->is_object()) {
        session.customMetadata = *extra;
        session.customMetadata.erase("firebaseStorageDownloadTokens");
    }
    for (const char* field : kHttpFields)
        if (auto value = metadata.find(field); value != metadata.end() && value->is_string()) session.httpMetadata[field] = *value;
    // The length is optional. When given, it is held against the limit before a piece is sent, and
    // later against the bytes that arrive.
    if (const std::string* length = request.Header("x-goog-upload-header-content-length")) {
        auto size = WholeNumber(length);
        if (!size) return CodedError(400, "Invalid X-Goog-Upload-Header-Content-Length.");
        if (*size > static_cast<std::int64_t>(_maxUploadBytes)) return Denied();
        session.declaredSize = *size;
    }
    // The returned session replaces the local one because its id is needed for the address below.
    session = _uploads.Start(std::move(session), _clock());

    const std::string* host = request.Header("host");
    // Without a Host header the address is only a path. The name in it is there for the client's
    // sake; the session found through upload_id decides where the bytes go.
    std::string address = (host ? "http://" + *host : std::string()) + kPrefix + encoding::PercentEncode(_bucket) +
                          "/o?name=" + encoding::PercentEncode(name) + "&upload_id=" + session.id +
                          "&upload_protocol=resumable";
    HttpResponse response = UploadStatus(200, "active");
    response.headers.emplace_back("X-Goog-Upload-URL", address);
    response.headers.emplace_back("X-Goog-Upload-Chunk-Granularity", "262144");
    return response;
}

// A piece, the end, a question about what arrived, or the end of trying.
// Only the customer who started the upload may go on with it, and the rules
// and the size limit hold for what arrives, as for an upload made whole.
HttpResponse StorageService::ContinueResumable(const HttpRequest& request, const std::string& id) {
    Caller caller = IdentifyCaller(request, _context.verifier);
    // One reading of the clock serves the whole request, so the session's expiry check, the stored
    // piece and the finished object agree on the time.
    const std::int64_t now = _clock();
    auto session = _uploads.Find(id, now);
    if (!session) return CodedError(404, "Not Found.  The upload session does not exist or has expired.");
    if (!caller.claims || caller.claims->uid != session->uid || !MayWrite(caller, session->name)) return Denied();

    const std::vector<std::string> commands = UploadCommands(request);
    // Commands are tried in the order query, cancel, then upload and finalize. A query changes
    // nothing and also answers for a finished upload, with the reply kept for it.
    if (Has(commands, "query")) {
        if (session->finalized) return UploadStatus(200, "final", session->received, session->finalMetadata);
        return UploadStatus(200, "active", session->received);
    }
    if (Has(commands, "cancel")) {
        // Only the session goes; an object already stored by a finished upload stays.
        _uploads.Remove(id);
        return UploadStatus(200, "cancelled");
    }
    const bool upload = Has(commands, "upload"), finalize = Has(commands, "finalize");
    if (!upload && !finalize) return CodedError(400, "Unknown upload command.");
    // A client that lost the final reply may send its last request again and gets the kept answer,
    // without a second Put raising the generation.
    if (session->finalized) return UploadStatus(200, "final", session->received, session->finalMetadata);

    if (upload) {
        // The piece must begin exactly where the last ended. With 262144 bytes received, a piece
        // sent again at offset 0 is refused, and the reply names 262144 as the place to go on
        // from.
        auto offset = WholeNumber(request.Header("x-goog-upload-offset"));
        if (!offset || *offset != session->received) {
            // The client asks again what arrived and goes on from there.
            HttpResponse mismatch = CodedError(400, "The upload offset does not match the bytes received.");
            mismatch.headers.emplace_back("X-Goog-Upload-Status", "active");
            mismatch.headers.emplace_back("X-Goog-Upload-Size-Received", std::to_string(session->received));
            return mismatch;
        }
        const std::int64_t total = session->received + static_cast<std::int64_t>(request.body.size());
        // Going over the limit or the declared length ends the upload: the session is removed, so
        // a smaller piece cannot follow. A negative declaredSize means no length was declared.
        if (total > static_cast<std::int64_t>(_maxUploadBytes) || (session->declaredSize >= 0 && total > session->declaredSize)) {
            _uploads.Remove(id);
            return Denied();
        }
        // An empty body has nothing to append, which lets "upload, finalize" close an upload whose
        // bytes have already arrived.
        if (!request.body.empty() && !_uploads.Append(id, request.body, now)) {
            if (_context.log) _context.log("storage: cannot keep the pieces of upload " + id);
            return CodedError(500, "Internal error.");
        }
        session->received = total;
    }
    if (!finalize) return UploadStatus(200, "active", session->received);

    // With 10 bytes declared and 6 received the upload stays active, so the client can send the
    // missing 4 and finalize again.
    if (session->declaredSize >= 0 && session->received != session->declaredSize)
        return UploadStatus(400, "active", session->received, CodedError(400, "The upload is not complete.").body);
    auto bytes = _uploads.Bytes(id);
    if (!bytes) {
        if (_context.log) _context.log("storage: the pieces of upload " + id + " are missing");
        _uploads.Remove(id);
        return CodedError(500, "Internal error.");
    }
    // The object is stored before the session is marked finished. If Put throws, the session is
    // still open and the client can finalize again.
    ObjectRecord object = _store.Put(session->name, *bytes, session->contentType, session->customMetadata, now, session->httpMetadata);
    std::string reply = Metadata(object).dump();
    _uploads.Finalize(id, reply);
    return UploadStatus(200, "final", session->received, std::move(reply));
}

} // namespace backend::storage

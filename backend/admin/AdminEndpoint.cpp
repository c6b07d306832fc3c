#include "backend/admin/AdminEndpoint.h"

#include "backend/admin/AdminSecret.h"
#include "backend/database/RealtimeDatabase.h"

namespace backend::admin {

using database::DatabaseError;
using database::Json;

namespace {
constexpr std::string_view kPrefix = "/.admin/";
constexpr std::string_view kDbPrefix = "/.admin/db";
} // namespace

AdminEndpoint::AdminEndpoint(std::string secret, database::RealtimeDatabase& database)
    : _secret(std::move(secret)), _database(database) {}

bool AdminEndpoint::Matches(const HttpRequest& request) {
    return request.path.compare(0, kPrefix.size(), kPrefix) == 0;
}

void AdminEndpoint::Handle(const HttpRequest& request, std::function<void(HttpResponse)> reply) {
    const std::string* authorization = request.Header("authorization");
    const std::string bearer = "Bearer ";
    if (!authorization || authorization->compare(0, bearer.size(), bearer) != 0 ||
        !SecretsEqual(std::string_view(*authorization).substr(bearer.size()), _secret))
        return reply(DatabaseError(401, "Permission denied"));
    if (request.path.compare(0, kDbPrefix.size(), kDbPrefix) != 0 ||
        (request.path.size() > kDbPrefix.size() && request.path[kDbPrefix.size()] != '/'))
        return reply(DatabaseError(404, "Not Found"));
    auto path = database::ParsePath(std::string_view(request.path).substr(kDbPrefix.size()));
    if (!path) return reply(DatabaseError(400, "Invalid path: Invalid token in path"));

    auto done = [reply](bool ok) {
        reply(ok ? HttpResponse::Json(200, "{}") : DatabaseError(503, "The write was not stored"));
    };
    if (request.method == "GET") {
        return _database.AdminRead(*path, [reply](bool ok, Json value) {
            reply(ok ? HttpResponse::Json(200, database::ToWire(value)) : DatabaseError(503, "The read failed"));
        });
    }
    if (request.method == "DELETE") return _database.AdminWrite(database::WriteOp::Set(*path, Json()), done);

    Json body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded()) return reply(DatabaseError(400, "Invalid data; couldn't parse JSON object, array, or value."));
    if (request.method == "PUT") return _database.AdminWrite(database::WriteOp::Set(*path, std::move(body)), done);
    if (request.method == "PATCH") {
        if (!body.is_object()) return reply(DatabaseError(400, "Invalid data; couldn't parse JSON object."));
        std::vector<std::pair<database::DbPath, Json>> entries;
        for (auto& [key, value] : body.items()) {
            auto relative = database::ParsePath(key);
            if (!relative || relative->empty()) return reply(DatabaseError(400, "Invalid path: " + key));
            entries.emplace_back(std::move(*relative), value);
        }
        return _database.AdminWrite(database::WriteOp::Update(*path, std::move(entries)), done);
    }
    reply(DatabaseError(405, "Method not allowed"));
}

} // namespace backend::admin

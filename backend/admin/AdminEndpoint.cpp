/*
 * Turns HTTP requests under /.admin/db into database reads and writes, and their outcomes into
 * HTTP replies. Routes builds one handler per method, and OnPath wraps each so that it starts with
 * a parsed path. The reply function travels with the request into the callback given to the
 * database, which answers once the outcome is known. The handlers capture this object, so it must
 * outlive the routes.
 */
#include "backend/admin/AdminEndpoint.h"

#include "backend/database/RealtimeDatabase.h"

namespace backend::admin {

using database::DbPath;
using database::Json;

namespace {

constexpr std::string_view kDbPrefix = "/.admin/db";

using Reply = std::function<void(HttpResponse)>;
// What a method does with the database path it names.
using PathHandler = std::function<void(const HttpRequest&, DbPath, Reply)>;

ReplyHandler OnPath(PathHandler handler) {
    return [handler = std::move(handler)](const HttpRequest& request, Reply reply) {
        // What follows the prefix is the database path: "/.admin/db/OrderData/7" gives
        // "/OrderData/7", and the bare prefix gives an empty text. substr throws when the request
        // path is shorter than the prefix, so this wrapper only suits routes that start with it.
        auto path = database::ParsePath(std::string_view(request.path).substr(kDbPrefix.size()));
        if (!path) return reply(DatabaseError(400, "Invalid path: Invalid token in path"));
        handler(request, std::move(*path), std::move(reply));
    };
}

// Nothing, after replying, when the body is not JSON.
std::optional<Json> ParseBody(const HttpRequest& request, const Reply& reply) {
    // With exceptions switched off, bad JSON gives a discarded value instead of a throw; an empty
    // body counts as bad JSON too.
    Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_discarded()) return body;
    reply(DatabaseError(400, "Invalid data; couldn't parse JSON object, array, or value."));
    return std::nullopt;
}

std::function<void(bool)> WriteDone(Reply reply) {
    return [reply = std::move(reply)](bool ok) {
        reply(ok ? HttpResponse::Json(200, "{}") : DatabaseError(503, "The write was not stored"));
    };
}

} // namespace

AdminEndpoint::AdminEndpoint(database::RealtimeDatabase& database) : _database(database) {}

std::vector<Route> AdminEndpoint::Routes() {
    auto read = OnPath([this](const HttpRequest&, DbPath path, Reply reply) {
        _database.AdminRead(path, [reply](bool ok, Json value) {
            reply(ok ? HttpResponse::Json(200, database::ToWire(value)) : DatabaseError(503, "The read failed"));
        });
    });
    auto remove = OnPath([this](const HttpRequest&, DbPath path, Reply reply) {
        // A delete is written as a set to null, which is what Json() holds.
        _database.AdminWrite(database::WriteOp::Set(std::move(path), Json()), WriteDone(std::move(reply)));
    });
    auto put = OnPath([this](const HttpRequest& request, DbPath path, Reply reply) {
        auto body = ParseBody(request, reply);
        // ParseBody has already replied at this point, so the handler must not reply again.
        if (!body) return;
        _database.AdminWrite(database::WriteOp::Set(std::move(path), std::move(*body)), WriteDone(std::move(reply)));
    });
    auto patch = OnPath([this](const HttpRequest& request, DbPath path, Reply reply) {
        auto body = ParseBody(request, reply);
        if (!body) return;
        if (!body->is_object()) return reply(DatabaseError(400, "Invalid data; couldn't parse JSON object."));
        std::vector<std::pair<DbPath, Json>> entries;
        // Each key is a path relative to the request's path, so it may reach several levels down,
        // as "a/b" does. A key that parses to an empty path would name the request's own node and
        // is refused. One bad key ends the patch before anything is written.
        for (auto& [key, value] : body->items()) {
            auto relative = database::ParsePath(key);
            if (!relative || relative->empty()) return reply(DatabaseError(400, "Invalid path: " + key));
            entries.emplace_back(std::move(*relative), value);
        }
        _database.AdminWrite(database::WriteOp::Update(std::move(path), std::move(entries)), WriteDone(std::move(reply)));
    });
    auto other = OnPath([](const HttpRequest& request, DbPath, Reply reply) {
        // The body is parsed first, so an unsupported method gets 400 for bad JSON and 405 only
        // with a readable body.
        if (ParseBody(request, reply)) reply(DatabaseError(405, "Method not allowed"));
    });

    std::vector<Route> routes;
    // The bare prefix names the root of the database; the second pattern takes the paths below it.
    for (std::string pattern : {std::string(kDbPrefix), std::string(kDbPrefix) + "/{path...}"}) {
        auto add = [&](std::vector<std::string> methods, ReplyHandler handler) {
            routes.push_back({.methods = std::move(methods),
                              .pattern = pattern,
                              .thread = RouteThread::Database,
                              .credential = Credential::AdminSecret,
                              .handler = std::move(handler)});
        };
        add({"GET"}, read);
        add({"DELETE"}, remove);
        add({"PUT"}, put);
        add({"PATCH"}, patch);
        // The entry without methods carries the 405 answer and follows the four that name theirs.
        add({}, other);
    }
    // The rest of /.admin/ answers 404, under the same credential as the database routes.
    routes.push_back({.pattern = "/.admin/{rest...}",
                      .thread = RouteThread::Database,
                      .credential = Credential::AdminSecret,
                      .handler = AnswerHandler([](const HttpRequest&) { return DatabaseError(404, "Not Found"); })});
    return routes;
}

} // namespace backend::admin

#pragma once
// The admin endpoint the shop's verbs use while a server runs:
//   GET|PUT|PATCH|DELETE /.admin/db/<path>   with "Authorization: Bearer <secret>"
// Reads and writes the database without access rules; a write is answered
// once durable and reaches event streams like any other. (No database key
// may contain '.', so these paths never meet the database's own.)

#include <functional>
#include <string>

#include "backend/http/HttpMessage.h"

namespace backend::database {
class RealtimeDatabase;
}

namespace backend::admin {

class AdminEndpoint {
public:
    AdminEndpoint(std::string secret, database::RealtimeDatabase& database);

    static bool Matches(const HttpRequest& request);
    // On the database thread; reply may come later.
    void Handle(const HttpRequest& request, std::function<void(HttpResponse)> reply);

private:
    std::string _secret;
    database::RealtimeDatabase& _database;
};

} // namespace backend::admin

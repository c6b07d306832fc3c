#pragma once
// The admin endpoint the shop's verbs use while a server runs:
//   GET|PUT|PATCH|DELETE /.admin/db/<path>   with "Authorization: Bearer <secret>"
// Reads and writes the database without access rules; a write is answered
// once durable and reaches event streams like any other. (No database key
// may contain '.', so these paths never meet the database's own.) The
// server checks the secret before any of these routes runs.

#include <functional>
#include <string>

#include "backend/http/Route.h"

namespace backend::database {
class RealtimeDatabase;
}

namespace backend::admin {

class AdminEndpoint final : public Service {
public:
    explicit AdminEndpoint(database::RealtimeDatabase& database);

    // On the database thread; a reply may come later.
    std::vector<Route> Routes() override;

private:
    database::RealtimeDatabase& _database;
};

} // namespace backend::admin

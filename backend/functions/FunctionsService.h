#pragma once
// The cloud function the client calls over plain GET:
//   GET /functions/GenerateId?text=<TypeName>
//   Authorization: Bearer <ID token>
//   -> {"Id":"<TypeName><16 digits>","CreatedOn":<milliseconds since 1970 UTC>}
// Only signed-in callers get ids (401 otherwise). The digits are zero-padded
// to a fixed width, so ids of one type sort the same as text and as numbers:
// in the order they were made. They are the time in microseconds plus a
// random step (see IdCounter), so their tail cannot be foretold.

#include <cstdint>
#include <functional>

#include "backend/ServiceContext.h"
#include "backend/functions/IdCounter.h"
#include "backend/http/Route.h"

namespace backend::functions {

using Clock = std::function<std::int64_t()>; // milliseconds since 1970 UTC

class FunctionsService final : public Service {
public:
    static constexpr int kIdDigits = 16;

    explicit FunctionsService(const ServiceContext& context, Clock clock = {});

    std::vector<Route> Routes() override;

private:
    HttpResponse GenerateId(const HttpRequest& request);
    // Turns a handler's exception into the service's 500 reply.
    AnswerHandler Guarded(HttpResponse (FunctionsService::*handler)(const HttpRequest&));

    const ServiceContext& _context;
    Clock _clock;
    IdCounter _counter;
};

} // namespace backend::functions

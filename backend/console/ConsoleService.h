#pragma once
// The shop's console at /console/: a web page for the shop's side of the
// business (orders, catalogue, chat, the accounts' outbox), served by the
// backend itself.
//
//   GET  /console/               the sign-in page, or the console once signed in
//   POST /console/signin         form field "secret": the admin secret or the
//                                console password; opens a session (cookie)
//   GET  /console/<file>         the page's style (open) and script (signed in)
//   GET  /console/api/events     the console's event stream (signed in)
//   *    /console/api/...        the console's JSON calls (signed in; every
//                                call but a GET carries the session's form
//                                token in X-Console-Token)
//
// Only the session cookie opens anything: an ID token of a customer, or any
// other credential, is refused. The console changes the shop's data through
// the admin endpoint, so each change is durable when answered and reaches
// the customers' apps through their event streams at once; its chat answers
// go through the push service as the chat verbs' do.

#include <functional>
#include <memory>
#include <string>

#include "backend/ServiceContext.h"
#include "backend/http/Route.h"

namespace backend::storage {
class StorageService;
}
namespace backend::database {
struct WriteOp;
}

namespace backend::console {

inline constexpr const char* kSessionCookie = "dunmarel_console";
inline constexpr const char* kFormTokenHeader = "x-console-token";
// How long a session lasts after sign-in.
inline constexpr std::int64_t kSessionLifetimeMs = 8LL * 60 * 60 * 1000;

class ConsoleService final : public Service {
public:
    ConsoleService(const ServiceContext& context, std::string adminSecret, storage::StorageService& storage,
                   std::function<std::int64_t()> nowMs);
    ~ConsoleService() override;

    std::vector<Route> Routes() override;

    // Database thread: every write, right after it is applied.
    void OnDatabaseWrite(const database::WriteOp& op);
    // Database thread, every second.
    void Tick(std::int64_t nowSeconds, int keepAliveSeconds);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace backend::console

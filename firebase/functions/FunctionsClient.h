#pragma once
// Cloud functions over plain GET: the address is the functions base, "/",
// the function's name, "?" and the parameter text exactly as the caller
// wrote it ("text=OrderData"; an empty parameter still gives the "?").
// With an accounts client, calls carry the signed-in account's ID token in
// "Authorization: Bearer ..." (the functions refuse callers without one).

#include <memory>
#include <string>
#include <string_view>

#include "engine/tasks/Task.h"
#include "firebase/FirebaseConfig.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

namespace engine {
class Scene;
}

namespace firebase::auth {
class AuthClient;
}

namespace firebase::functions {

class FunctionsClient {
public:
    // auth may be null: calls then go without a token.
    FunctionsClient(FirebaseConfig config, engine::Scene& scene, auth::AuthClient* auth = nullptr);
    ~FunctionsClient();
    FunctionsClient(const FunctionsClient&) = delete;
    FunctionsClient& operator=(const FunctionsClient&) = delete;

    std::string Url(std::string_view function, std::string_view parameter) const;
    platform::HttpRequest Request(std::string_view function, std::string_view parameter) const;

    // The body of a 2xx reply. An error status faults with Failure (the
    // message names the status and carries the body), no answer with
    // NetworkRequestFailed.
    engine::Task<std::string> Call(std::string_view function, std::string_view parameter);
    // The reply whatever its status; faults only when no answer came
    // (NetworkRequestFailed).
    engine::Task<platform::HttpResponse> CallRaw(std::string_view function, std::string_view parameter);

    const FirebaseConfig& Config() const;

    struct Impl;

private:
    std::shared_ptr<Impl> _impl;
};

} // namespace firebase::functions

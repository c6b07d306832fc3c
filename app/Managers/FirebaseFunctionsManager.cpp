/*
 * Calls a backend function by HTTP GET in a routine and hands the outcome to a callback. The
 * routine builds the address, waits for an ID token if somebody is signed in, then waits for the
 * request. A failed or cancelled request also reaches the callback, as a response with a non-empty
 * Error.
 */
#include "app/Managers/FirebaseFunctionsManager.h"

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "platform/http/HttpClient.h"

std::string FirebaseFunctionsManager::FunctionAddress(const std::string& function, const std::string& parameter) const {
    // Base "host/api", function "f" and parameter "a=1" give "host/api/f?a=1". The parameter is
    // not encoded here, so it must arrive ready for a query string.
    std::string base = Settings.FunctionsUrl;
    if (!base.empty() && base.back() != '/') base += '/';
    return base + function + "?" + parameter;
}

void FirebaseFunctionsManager::ExecuteFunction(const std::string& function, const std::string& parameter,
                                               OnFunctionExecuted onFunctionExecuted) {
    StartRoutine(ExecuteFunctionEnumerator(function, parameter, std::move(onFunctionExecuted)));
}

// Parameters are taken by value because the routine outlives the call across its waits.
engine::Routine FirebaseFunctionsManager::ExecuteFunctionEnumerator(std::string function, std::string parameter,
                                                                    OnFunctionExecuted onFunctionExecuted) {
    const std::string address = FunctionAddress(function, parameter);
    DebugLog(address);
    auto get = platform::HttpRequest::Get(address);
    // The functions serve signed-in callers only: the ID token goes along in
    // a header (never in the address, which is logged).
    auto* auth = FirebaseAuthenticationManager::Instance();
    if (auth && auth->User) {
        auto pending = auth->GetIdToken();
        auto token = co_await pending;
        // Without a usable token the request still goes out, just without the header.
        if (token.IsCompletedSuccessfully() && !token.Result().empty())
            get.Headers.emplace_back("Authorization", "Bearer " + token.Result());
    }
    auto request = platform::HttpClient::ForScene(GetScene()).Send(std::move(get));
    auto done = co_await request;
    platform::HttpResponse response;
    if (done.IsCompletedSuccessfully()) {
        response = done.Result();
    } else {
        // A network failure or time-out: the request ends with its error text.
        response.Error = done.Exception() ? done.Exception()->Message() : std::string("request canceled");
        if (response.Error.empty()) response.Error = "request failed";
    }
    if (onFunctionExecuted) onFunctionExecuted(response);
}

#pragma once
// Calls the backend's cloud functions over plain GET requests: the address is
// the functions base address, the function's name, "?" and the parameter
// text exactly as the caller wrote it ("text=Cart"). The callback gets the
// finished request whatever its outcome; reading the status and body is the
// caller's job.

#include <functional>
#include <string>

#include "app/Bases/Singleton.h"
#include "platform/http/HttpResponse.h"

// Settings of section "FirebaseFunctionsManager".
struct FunctionsSettings {
    // The project's functions endpoint; a missing final "/" is added.
    std::string FunctionsUrl;
};

class FirebaseFunctionsManager : public Singleton<FirebaseFunctionsManager> {
public:
    static constexpr std::string_view FullTypeName = "FirebaseFunctionsManager";
    using OnFunctionExecuted = std::function<void(const platform::HttpResponse&)>;

    FunctionsSettings Settings;

    // Nothing to prepare: ready at once.
    void Initialize() override { Singleton::Initialize(); }

    // Starts the request routine and returns at once.
    void ExecuteFunction(const std::string& function, const std::string& parameter, OnFunctionExecuted onFunctionExecuted);
    // The request routine: writes the address to the log, sends the GET with
    // the signed-in account's ID token ("Authorization: Bearer ..."; none
    // while nobody is signed in), waits for it and hands the finished
    // request to the callback.
    engine::Routine ExecuteFunctionEnumerator(std::string function, std::string parameter, OnFunctionExecuted onFunctionExecuted);

    // Base address + function + "?" + parameter.
    std::string FunctionAddress(const std::string& function, const std::string& parameter) const;
};

#pragma once
// The reply of the cloud function "GenerateId": a new record id and the
// server's time of the call.

#include <string>

struct FunctionData {
    std::string Id;
    double CreatedOn = 0; // milliseconds since 1970-01-01 00:00 UTC

    template <class V>
    void Fields(V& v) {
        v("Id", Id);
        v("CreatedOn", CreatedOn);
    }
};

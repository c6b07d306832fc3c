#pragma once
// The reply of the push send endpoint: one result per target; the app reads
// the first result's message id.

#include <string>
#include <vector>

struct MessageResult {
    std::string message_id;

    template <class V>
    void Fields(V& v) {
        v("message_id", message_id);
    }
};

struct MessageCallback {
    std::vector<MessageResult> results;

    template <class V>
    void Fields(V& v) {
        v("results", results);
    }
};

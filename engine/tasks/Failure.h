#pragma once
// Why a task faulted: a list of failures, each with a numeric backend error
// code (when the failure came from a backend) and a message, possibly nested.

#include <optional>
#include <string>
#include <vector>

namespace engine {

struct Failure {
    std::optional<int> Code;   // the backend's numeric error code
    std::string Message;
    std::vector<Failure> Inner; // a failure made of other failures

    static Failure WithCode(int code, std::string message) { return {code, std::move(message), {}}; }
    static Failure Plain(std::string message) { return {std::nullopt, std::move(message), {}}; }
};

// The failures of a faulted task. Flatten() lists the innermost failures in order.
struct AggregateFailure {
    std::vector<Failure> Inner;

    std::vector<Failure> Flatten() const {
        std::vector<Failure> out;
        for (auto& f : Inner) FlattenInto(f, out);
        return out;
    }
    std::string Message() const {
        std::string text;
        for (auto& f : Flatten()) {
            if (!text.empty()) text += "; ";
            text += f.Message;
        }
        return text;
    }

private:
    static void FlattenInto(const Failure& f, std::vector<Failure>& out) {
        if (f.Inner.empty()) {
            out.push_back(f);
            return;
        }
        for (auto& inner : f.Inner) FlattenInto(inner, out);
    }
};

} // namespace engine

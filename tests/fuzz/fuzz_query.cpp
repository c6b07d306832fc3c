// Fuzzes the request target and query-parameter parsers (percent decoding,
// orderBy/startAt/endAt/equalTo/limitToFirst/limitToLast/shallow/print) and
// runs every accepted query over a small node, checking the limits hold.
// fuzz-sources: backend
// fuzz-seeds: tests/fuzz/seeds/query

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "backend/database/Query.h"
#include "backend/server/UrlTarget.h"

using namespace backend::database;

namespace {

// The children differ on purpose: score is a number, a string, a boolean or an object, "2" is a
// plain value without fields, and some keys look like integers. Being static, the node is parsed
// once and shared by all inputs.
const Json& Node() {
    static const Json node = Json::parse(R"({
        "a": {"score": 3, "data": {"sender": "t1"}, "UserId": "u1"},
        "b": {"score": 1.5, "data": {"sender": "t2"}, "UserId": "u2"},
        "c": {"score": "x", "UserId": "u1"},
        "10": {"score": true},
        "2": 7,
        "d": {"score": {"deep": 1}}
    })");
    return node;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string target(reinterpret_cast<const char*>(data), size);
    auto parsed = backend::server::ParseTarget(target);
    if (!parsed) return 0;
    auto options = ParseRequestOptions(parsed->query);
    // Parsing gives either options or something else; a refused query ends the run normally, and
    // only a broken promise below aborts.
    auto* accepted = std::get_if<RequestOptions>(&options);
    if (!accepted) return 0;
    const Query& query = accepted->query;
    Json result = RunQuery(&Node(), query);
    if (!result.is_object()) std::abort();
    // A limit is an upper bound: with 2, the six children may give two results or fewer.
    if (query.limitToFirst && result.size() > static_cast<std::size_t>(*query.limitToFirst)) std::abort();
    if (query.limitToLast && result.size() > static_cast<std::size_t>(*query.limitToLast)) std::abort();
    // A query may select children but not alter them. The key is looked up first because
    // operator[] on a const Json requires it to exist.
    for (const auto& [key, value] : result.items())
        if (!Node().contains(key) || Node()[key] != value) std::abort();
    return 0;
}

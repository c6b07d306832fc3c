// Fuzzes what the database does with a write's body: the JSON parse, the
// stored form (arrays, nulls, server values, key checks), the wire form, the
// PATCH keys as paths, and the journal record's round trip. Checks that every
// accepted body writes out as JSON that reads back to the same stored value.
// fuzz-sources: backend/database backend/rules backend/common
// fuzz-seeds: tests/fuzz/seeds/json_body

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "backend/database/JsonValue.h"
#include "backend/database/Tree.h"
#include "backend/database/WriteOp.h"

using namespace backend::database;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    Json value = Json::parse(body, nullptr, false);
    if (value.is_discarded()) return 0;

    // As a PATCH body: keys are paths.
    if (value.is_object()) {
        std::vector<std::pair<DbPath, Json>> entries;
        bool ok = true;
        for (auto& [key, child] : value.items()) {
            auto path = ParsePath(key);
            Json copy = child;
            if (!path || path->empty() || Normalize(copy, 1) != NormalizeResult::Ok) {
                ok = false;
                break;
            }
            entries.emplace_back(std::move(*path), std::move(copy));
        }
        if (ok) {
            WriteOp op = WriteOp::Update({"a"}, std::move(entries));
            Tree direct, replayed;
            Apply(direct, op);
            Apply(replayed, FromRecord(ToRecord(op)));
            Check(direct.Root() == replayed.Root());
        }
    }

    // As a PUT body.
    if (Normalize(value, 1700000000000) != NormalizeResult::Ok) return 0;
    const std::string wire = ToWire(value);
    Json back = Json::parse(wire, nullptr, false);
    Check(!back.is_discarded());
    Check(Normalize(back, 0) == NormalizeResult::Ok);
    Check(back == value);
    Check(Json::parse(ToWire(value, 2), nullptr, false) == Json::parse(wire));

    WriteOp op = WriteOp::Set({"x", "y"}, value);
    Tree tree;
    Apply(tree, FromRecord(ToRecord(op)));
    const Json* stored = tree.Find({"x", "y"});
    Check(value.is_null() ? stored == nullptr : (stored && *stored == value));
    return 0;
}

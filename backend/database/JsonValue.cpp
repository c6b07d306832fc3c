/*
 * Turns parsed JSON into the tree's stored form and writes stored values back out as text.
 * Normalize recurses through NormalizeNode and NormalizeObject, which edit the value in place from
 * the leaves up. The writers share one recursive Append that carries the output string, the indent
 * and the current depth. Array shape is lost on the way in and worked out again from the keys on
 * the way out.
 */
#include "backend/database/JsonValue.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "backend/database/DbPath.h"

namespace backend::database {
namespace {

NormalizeResult NormalizeObject(Json& object, std::int64_t nowMs);

// Nulls in an array are skipped but the other items keep their positions: [5,null,7] becomes
// {"0":5,"2":7}. An empty or all-null array becomes an empty object, which NormalizeObject then
// turns into null.
NormalizeResult NormalizeNode(Json& value, std::int64_t nowMs) {
    if (value.is_array()) {
        Json object = Json::object();
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (!value[i].is_null()) object[std::to_string(i)] = std::move(value[i]);
        }
        value = std::move(object);
    }
    if (value.is_object()) return NormalizeObject(value, nowMs);
    return NormalizeResult::Ok;
}

// On InvalidKey the value may be left half converted, so a caller has to discard it.
NormalizeResult NormalizeObject(Json& object, std::int64_t nowMs) {
    auto& map = object.get_ref<Json::object_t&>();
    if (auto sv = map.find(".sv"); sv != map.end()) {
        if (map.size() == 1 && sv->second == "timestamp") {
            object = nowMs;
            return NormalizeResult::Ok;
        }
        return NormalizeResult::InvalidKey;
    }
    if (auto inner = map.find(".value"); inner != map.end()) {
        // The inner value is moved out first because it lives inside the object that the
        // assignment below replaces. It is normalized in turn, as it may itself be an array, an
        // object or another wrapper.
        Json v = std::move(inner->second);
        map.erase(inner);
        map.erase(".priority");
        if (!map.empty()) return NormalizeResult::InvalidKey;
        object = std::move(v);
        return NormalizeNode(object, nowMs);
    }
    map.erase(".priority");
    for (auto it = map.begin(); it != map.end();) {
        if (!IsValidKey(it->first)) return NormalizeResult::InvalidKey;
        if (NormalizeNode(it->second, nowMs) != NormalizeResult::Ok) return NormalizeResult::InvalidKey;
        // The child is finished before this test, so emptiness travels upwards: in
        // {"a":{"b":null}} b is erased, a becomes null and is erased in turn, and the root ends as
        // null.
        if (it->second.is_null()) it = map.erase(it);
        else ++it;
    }
    if (map.empty()) object = nullptr;
    return NormalizeResult::Ok;
}

// The index a key stands for when the object may be written as an array.
long ArrayIndex(const std::string& key) {
    // At most nine digits keep n below 1000000000, which fits a 32-bit long. Leading zeros are
    // refused so that "1" and "01" cannot claim the same slot.
    if (key.empty() || key.size() > 9) return -1;
    if (key.size() > 1 && key[0] == '0') return -1;
    long n = 0;
    for (char c : key) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Length of the array an object reads as, or -1 when it stays an object.
long ArrayLength(const Json::object_t& map) {
    long maxIndex = -1;
    for (const auto& [key, _] : map) {
        long i = ArrayIndex(key);
        if (i < 0) return -1;
        if (i > maxIndex) maxIndex = i;
    }
    long count = static_cast<long>(map.size());
    // Keys 0, 1 and 3 give count 3 and maxIndex 3, below 6, so the length is 4 with a gap at 2. A
    // lone key 5 fails, as 5 >= 2. The limit also keeps the array that Append allocates to at most
    // twice the number of members.
    if (count == 0 || maxIndex >= 2 * count) return -1;
    return maxIndex + 1;
}

// Characters that need an escape in a JSON string.
constexpr bool NeedsEscape(unsigned char c) {
    // Bytes from 0x80 up pass unescaped, so UTF-8 text is copied through unchanged. The parameter
    // must stay unsigned: as negative chars those bytes would count as below 0x20.
    return c < 0x20 || c == '"' || c == '\\';
}

void AppendString(const std::string& s, std::string& out) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    const char* data = s.data();
    const std::size_t size = s.size();
    std::size_t run = 0; // start of the characters not written yet
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (!NeedsEscape(c)) continue;
        // Plain characters are copied in runs: for a, newline, b the run "a" is written here, then
        // the escape, and the append after the loop writes "b".
        out.append(data + run, i - run);
        run = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    out.append(data + run, size - run);
    out += '"';
}

template <typename Number>
void AppendNumber(Number n, std::string& out) {
    char buffer[32];
    // For a double, to_chars gives the shortest text that reads back as the same value, so 1.0 is
    // written as 1. It adds no terminator; result.ptr marks the end.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    out.append(buffer, result.ptr);
}

void Newline(std::string& out, int indent, int depth) {
    if (indent <= 0) return;
    out += '\n';
    out.append(static_cast<std::size_t>(indent * depth), ' ');
}

void Append(const Json& value, std::string& out, int indent, int depth) {
    switch (value.type()) {
    case Json::value_t::null: out += "null"; return;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer: AppendNumber(value.get<std::int64_t>(), out); return;
    case Json::value_t::number_unsigned: AppendNumber(value.get<std::uint64_t>(), out); return;
    case Json::value_t::number_float: AppendNumber(value.get<double>(), out); return;
    case Json::value_t::string: AppendString(value.get_ref<const std::string&>(), out); return;
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first) out += ',';
            first = false;
            Newline(out, indent, depth + 1);
            Append(item, out, indent, depth + 1);
        }
        if (!first) Newline(out, indent, depth);
        out += ']';
        return;
    }
    case Json::value_t::object: {
        const auto& map = value.get_ref<const Json::object_t&>();
        long length = ArrayLength(map);
        if (length >= 0) {
            std::vector<const Json*> items(static_cast<std::size_t>(length), nullptr);
            // ArrayLength accepted the map, so each key has an index below length and no two share
            // one. Slots left as nullptr are the gaps written as null.
            for (const auto& [key, child] : map) items[static_cast<std::size_t>(ArrayIndex(key))] = &child;
            out += '[';
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i) out += ',';
                Newline(out, indent, depth + 1);
                if (items[i]) Append(*items[i], out, indent, depth + 1);
                else out += "null";
            }
            Newline(out, indent, depth);
            out += ']';
            return;
        }
        out += '{';
        bool first = true;
        for (const auto& [key, child] : map) {
            if (!first) out += ',';
            first = false;
            Newline(out, indent, depth + 1);
            AppendString(key, out);
            out += indent > 0 ? " : " : ":";
            Append(child, out, indent, depth + 1);
        }
        if (!first) Newline(out, indent, depth);
        out += '}';
        return;
    }
    default: out += "null"; return;
    }
}

} // namespace

std::size_t NestingDepth(const Json& value) {
    std::size_t deepest = 0;
    if (value.is_object() || value.is_array())
        for (const auto& child : value) deepest = std::max(deepest, NestingDepth(child));
    // A scalar counts 0 and an empty container 1, so {"a":{"b":1}} gives 2.
    return value.is_object() || value.is_array() ? deepest + 1 : 0;
}

NormalizeResult Normalize(Json& value, std::int64_t nowMs) {
    return NormalizeNode(value, nowMs);
}

void AppendWire(const Json& value, std::string& out, int indent) {
    Append(value, out, indent, 0);
}

std::string ToWire(const Json& value, int indent) {
    std::string out;
    AppendWire(value, out, indent);
    return out;
}

Json Shallow(const Json& value) {
    if (!value.is_object()) return value;
    Json out = Json::object();
    for (const auto& [key, child] : value.items()) out[key] = child.is_object() ? Json(true) : child;
    return out;
}

} // namespace backend::database

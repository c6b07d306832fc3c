#pragma once
// JSON for plain records. A record lists its fields once, in declaration order:
//
//   struct CartItemSizeData {
//       std::string Size; int Quantity = 0;
//       template <class V> void Fields(V& v) { v("Size", Size); v("Quantity", Quantity); }
//   };
//
// Writing gives exactly those keys in that order; enumerations are integers.
// Reading ignores unknown keys, keeps the defaults of missing ones (and of
// values of the wrong kind), and an empty or missing text gives no record;
// malformed text throws JsonError.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine::json {

using Json = nlohmann::ordered_json;

struct JsonError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class FieldWriter;
class FieldReader;

template <class T>
concept IsRecord = requires(T& t, FieldWriter& w) { t.Fields(w); };

template <class T> Json ToJson(const T& value);
template <class T> void FromJson(const Json& in, T& value);

class FieldWriter {
public:
    explicit FieldWriter(Json& out) : _out(out) {}
    template <class F>
    void operator()(const char* name, const F& value) { _out[name] = ToJson(value); }

private:
    Json& _out;
};

class FieldReader {
public:
    explicit FieldReader(const Json& in) : _in(in) {}
    template <class F>
    void operator()(const char* name, F& value) {
        auto it = _in.find(name);
        if (it != _in.end()) FromJson(*it, value);
    }

private:
    const Json& _in;
};

// --- values to JSON ----------------------------------------------------------

template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T> struct IsSharedPtr : std::false_type {};
template <class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsStringMap : std::false_type {};
template <class T> struct IsStringMap<std::map<std::string, T>> : std::true_type {};

template <class T>
Json ToJson(const T& value) {
    if constexpr (std::is_same_v<T, Json> || std::is_same_v<T, nlohmann::json>) {
        return Json(value);
    } else if constexpr (IsRecord<T>) {
        Json out = Json::object();
        FieldWriter writer(out);
        const_cast<T&>(value).Fields(writer);
        return out;
    } else if constexpr (std::is_enum_v<T>) {
        return static_cast<std::underlying_type_t<T>>(value);
    } else if constexpr (IsVector<T>::value) {
        Json out = Json::array();
        for (auto& item : value) out.push_back(ToJson(item));
        return out;
    } else if constexpr (IsSharedPtr<T>::value) {
        return value ? ToJson(*value) : Json(nullptr);
    } else if constexpr (IsOptional<T>::value) {
        return value ? ToJson(*value) : Json(nullptr);
    } else if constexpr (IsStringMap<T>::value) {
        Json out = Json::object();
        for (auto& [k, v] : value) out[k] = ToJson(v);
        return out;
    } else {
        return Json(value);
    }
}

// --- JSON to values ----------------------------------------------------------

// Numbers sent as text ("152") read as numbers too, as some web APIs send them.
template <class T>
bool InRange(double d) {
    return d >= static_cast<double>(std::numeric_limits<T>::lowest()) && d <= static_cast<double>(std::numeric_limits<T>::max());
}

// A number sent as text, read whole; out of the field's range it keeps the default.
template <class T>
bool ReadNumberText(const std::string& s, T& value) {
    try {
        std::size_t used = 0;
        if constexpr (std::is_floating_point_v<T>) {
            double d = std::stod(s, &used);
            if (used == s.size()) { value = static_cast<T>(d); return true; }
        } else {
            long long n = std::stoll(s, &used);
            if (used == s.size() && InRange<T>(static_cast<double>(n))) { value = static_cast<T>(n); return true; }
        }
    } catch (const std::exception&) {
    }
    return false;
}

// Numbers out of the field's range keep the default, like values of the wrong kind.
template <class T>
bool ReadNumber(const Json& in, T& value) {
    if (in.is_number()) {
        if constexpr (std::is_integral_v<T>) {
            double d = in.get<double>();
            if (!InRange<T>(d)) return false;
            if (in.is_number_float()) {
                value = static_cast<T>(d);
                return true;
            }
        }
        value = in.get<T>();
        return true;
    }
    if (in.is_string()) return ReadNumberText(in.get_ref<const std::string&>(), value);
    return false;
}

template <class T>
void FromJson(const Json& in, T& value) {
    if constexpr (std::is_same_v<T, Json>) {
        value = in;
    } else if constexpr (IsRecord<T>) {
        if (!in.is_object()) return;
        FieldReader reader(in);
        value.Fields(reader);
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> raw{};
        if (ReadNumber(in, raw)) value = static_cast<T>(raw);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (in.is_boolean()) value = in.get<bool>();
    } else if constexpr (std::is_arithmetic_v<T>) {
        ReadNumber(in, value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (in.is_string()) value = in.get<std::string>();
        else if (in.is_number()) value = in.dump();
    } else if constexpr (IsVector<T>::value) {
        if (!in.is_array()) return;
        value.clear();
        for (auto& item : in) {
            typename T::value_type element{};
            FromJson(item, element);
            value.push_back(std::move(element));
        }
    } else if constexpr (IsSharedPtr<T>::value) {
        if (in.is_null()) {
            value = nullptr;
            return;
        }
        auto record = std::make_shared<typename T::element_type>();
        FromJson(in, *record);
        value = std::move(record);
    } else if constexpr (IsOptional<T>::value) {
        if (in.is_null()) {
            value.reset();
            return;
        }
        typename T::value_type inner{};
        FromJson(in, inner);
        value = std::move(inner);
    } else if constexpr (IsStringMap<T>::value) {
        if (!in.is_object()) return;
        value.clear();
        for (auto it = in.begin(); it != in.end(); ++it) FromJson(it.value(), value[it.key()]);
    } else {
        static_assert(sizeof(T) == 0, "no JSON reading for this field type");
    }
}

// Parses text; throws JsonError with the parser's position when malformed.
Json ParseText(std::string_view text);
bool IsBlank(std::string_view text);

template <class T>
std::string ToJsonText(const T& value) {
    return ToJson(value).dump();
}

// A record read from text: nothing for an empty text or "null"; JsonError
// for malformed text.
template <class T>
std::shared_ptr<T> FromJsonText(std::string_view text) {
    if (IsBlank(text)) return nullptr;
    Json parsed = ParseText(text);
    if (parsed.is_null()) return nullptr;
    auto record = std::make_shared<T>();
    FromJson(parsed, *record);
    return record;
}

// A deep copy through JSON: only the listed fields are copied.
template <class T>
std::shared_ptr<T> CloneRecord(const T& source) {
    auto copy = std::make_shared<T>();
    FromJson(ToJson(source), *copy);
    return copy;
}

} // namespace engine::json

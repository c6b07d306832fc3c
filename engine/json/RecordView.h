#pragma once
// Plain records read straight from JSON text, member by member into their
// fields: the same results as FromJson on the parsed tree (unknown keys
// ignored, missing keys and values of the wrong kind keep the defaults,
// enumerations as integers, numbers out of the field's range keep the
// default, the last of repeated keys counts), without building the tree.
// ReadRecordText gives no record for what it does not read (malformed text,
// invalid UTF-8, integers beyond 64 bits, very deep nesting, a record field
// given twice) and for a value that is no object; the tree reader then
// decides and explains.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/json/OnDemand.h"
#include "engine/json/Record.h"

namespace engine::json {

template <class T> bool ReadValue(OnDemandValue& in, T& value);

namespace ondemand_detail {

using Kind = OnDemandValue::Kind;

// Calls visit(key, value) for each member of in.
template <class F>
bool ForEachMember(OnDemandValue& in, F& visit) {
    return in.ForEachMember([](void* context, const OnDemandKey& key, OnDemandValue& value) { return (*static_cast<F*>(context))(key, value); },
                            &visit);
}
template <class F>
bool ForEachElement(OnDemandValue& in, F& visit) {
    return in.ForEachElement([](void* context, OnDemandValue& value) { return (*static_cast<F*>(context))(value); }, &visit);
}

// The field names of a record type in the order of its field list, taken
// once from the first record read.
template <class T>
class FieldNames {
public:
    static constexpr std::size_t kMaxFields = 128;
    static const FieldNames& Of(T& record) {
        static const FieldNames names(record);
        return names;
    }
    std::size_t Count() const { return _names.size(); }
    // The index of the field named key; after is the field found last, whose
    // successor is looked at first (members usually come in field order).
    // -1 for a key that names no field.
    int Find(const OnDemandKey& key, int after) const {
        const int count = static_cast<int>(_names.size());
        for (int i = after + 1; i < count; ++i)
            if (key.Is(_names[static_cast<std::size_t>(i)])) return i;
        for (int i = 0; i <= after && i < count; ++i)
            if (key.Is(_names[static_cast<std::size_t>(i)])) return i;
        // An escaped key (or a very long name) compares unescaped.
        std::string_view text;
        if (!key.Text(text)) return kUnreadable;
        for (int i = 0; i < count; ++i)
            if (_names[static_cast<std::size_t>(i)] == text) return i;
        return -1;
    }
    static constexpr int kUnreadable = -2;

private:
    explicit FieldNames(T& record) {
        auto collect = [this](const char* name, auto&) { _names.emplace_back(name); };
        record.Fields(collect);
    }
    std::vector<std::string_view> _names;
};

// Reads the value into the field at Index of a record's field list.
struct IndexedFieldReader {
    int Index;
    bool Repeated;
    OnDemandValue& Value;
    bool Ok = true;
    int _at = 0;
    template <class F>
    void operator()(const char*, F& field) {
        if (_at++ != Index) return;
        // A record field read once more would start from what the first
        // reading left, where the tree reads only the last one.
        if constexpr (IsRecord<F>)
            if (Repeated) {
                Ok = false;
                return;
            }
        Ok = ReadValue(Value, field);
    }
};

template <class T>
bool ReadFields(OnDemandValue& in, T& record) {
    const auto& names = FieldNames<T>::Of(record);
    if (names.Count() > FieldNames<T>::kMaxFields) return false;
    std::uint64_t seen[FieldNames<T>::kMaxFields / 64] = {};
    int last = -1;
    auto member = [&](const OnDemandKey& key, OnDemandValue& value) {
        const int index = names.Find(key, last);
        if (index == FieldNames<T>::kUnreadable) return false;
        if (index < 0) return value.Skip();
        last = index;
        std::uint64_t& word = seen[index / 64];
        const std::uint64_t bit = std::uint64_t{1} << (index % 64);
        IndexedFieldReader reader{index, (word & bit) != 0, value};
        word |= bit;
        record.Fields(reader);
        return reader.Ok;
    };
    return ForEachMember(in, member);
}

// A number field, from a number or from a number sent as text; out of the
// field's range it keeps the default. assigned, when given, tells whether
// value took the number.
template <class T>
bool ReadNumber(OnDemandValue& in, T& value, bool* assigned = nullptr) {
    std::int64_t whole = 0;
    switch (in.TryInt(whole)) {
    case OnDemandValue::Try::Read:
        if constexpr (std::is_integral_v<T>) {
            if (!InRange<T>(static_cast<double>(whole))) return true;
        }
        value = static_cast<T>(whole);
        if (assigned) *assigned = true;
        return true;
    case OnDemandValue::Try::Failed: return false;
    case OnDemandValue::Try::OtherKind: break;
    }
    Kind kind;
    if (!in.GetKind(kind)) return false;
    if (kind == Kind::Number) {
        OnDemandValue::Number number;
        if (!in.ReadNumber(number)) return false;
        if constexpr (std::is_integral_v<T>) {
            if (!InRange<T>(number.AsDouble())) return true;
        }
        switch (number.Kind) {
        case OnDemandValue::Number::Type::Int: value = static_cast<T>(number.Int); break;
        case OnDemandValue::Number::Type::Unsigned: value = static_cast<T>(number.Unsigned); break;
        case OnDemandValue::Number::Type::Double: value = static_cast<T>(number.Double); break;
        }
        if (assigned) *assigned = true;
        return true;
    }
    if (kind == Kind::String) {
        std::string_view text;
        if (!in.ReadString(text)) return false;
        const bool took = ReadNumberText(std::string(text), value);
        if (assigned) *assigned = took;
        return true;
    }
    return in.Skip();
}

// A text field: a string (the common case, read in one call) or a number
// as the tree's writer writes it.
inline bool ReadText(OnDemandValue& in, std::string& value) {
    std::string_view text;
    switch (in.TryString(text)) {
    case OnDemandValue::Try::Read: value.assign(text); return true;
    case OnDemandValue::Try::Failed: return false;
    case OnDemandValue::Try::OtherKind: break;
    }
    Kind kind;
    if (!in.GetKind(kind)) return false;
    if (kind == Kind::Number) {
        OnDemandValue::Number number;
        if (!in.ReadNumber(number)) return false;
        value = number.Text();
        return true;
    }
    return in.Skip();
}
} // namespace ondemand_detail

// Reads one value into value as FromJson would from the tree; false when the
// text is not what this reader reads (value may then hold part of it).
template <class T>
bool ReadValue(OnDemandValue& in, T& value) {
    using ondemand_detail::Kind;
    // A text reads its kind itself, in the same call as its string.
    // Texts and numbers read their kind themselves, in the same call as
    // their most common kind.
    constexpr bool kReadsKind = std::is_same_v<T, std::string> || std::is_enum_v<T> || (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    Kind kind{};
    if constexpr (!kReadsKind)
        if (!in.GetKind(kind)) return false;
    if constexpr (std::is_same_v<T, std::string>) {
        return ondemand_detail::ReadText(in, value);
    } else if constexpr (std::is_same_v<T, Json>) {
        return in.ReadTree(value);
    } else if constexpr (IsRecord<T>) {
        if (kind != Kind::Object) return in.Skip();
        return ondemand_detail::ReadFields(in, value);
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> raw{};
        bool assigned = false;
        if (!ondemand_detail::ReadNumber(in, raw, &assigned)) return false;
        if (assigned) value = static_cast<T>(raw);
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (kind == Kind::Bool) return in.ReadBool(value);
        return in.Skip();
    } else if constexpr (std::is_arithmetic_v<T>) {
        return ondemand_detail::ReadNumber(in, value);
    } else if constexpr (IsVector<T>::value) {
        if (kind != Kind::Array) return in.Skip();
        value.clear();
        std::size_t count = 0;
        if (!in.CountElements(count)) return false;
        value.reserve(count);
        auto element = [&](OnDemandValue& item) {
            typename T::value_type read{};
            if (!ReadValue(item, read)) return false;
            value.push_back(std::move(read));
            return true;
        };
        return ondemand_detail::ForEachElement(in, element);
    } else if constexpr (IsSharedPtr<T>::value) {
        if (kind == Kind::Null) {
            value = nullptr;
            return in.ReadNull();
        }
        auto record = std::make_shared<typename T::element_type>();
        if (!ReadValue(in, *record)) return false;
        value = std::move(record);
        return true;
    } else if constexpr (IsOptional<T>::value) {
        if (kind == Kind::Null) {
            value.reset();
            return in.ReadNull();
        }
        typename T::value_type inner{};
        if (!ReadValue(in, inner)) return false;
        value = std::move(inner);
        return true;
    } else if constexpr (IsStringMap<T>::value) {
        if (kind != Kind::Object) return in.Skip();
        value.clear();
        auto member = [&](const OnDemandKey& key, OnDemandValue& item) {
            std::string_view text;
            if (!key.Text(text)) return false;
            auto& slot = value[std::string(text)];
            slot = typename T::mapped_type{}; // a repeated key: only its last value counts
            return ReadValue(item, slot);
        };
        return ondemand_detail::ForEachMember(in, member);
    } else {
        static_assert(sizeof(T) == 0, "no JSON reading for this field type");
    }
}

// A record read from text; nothing when the text is not an object this
// reader reads. readableAfter: how many bytes of the same buffer follow the
// text (the parser may look at them, never use them); with
// OnDemandDocument::kLookAhead or more the text is read without a copy.
template <class T>
std::shared_ptr<T> ReadRecordText(std::string_view text, std::size_t readableAfter = 0) {
    auto& document = OnDemandDocument::ForThisThread();
    OnDemandValue root;
    if (!document.Start(text, readableAfter, root)) return nullptr;
    auto record = std::make_shared<T>();
    if (!ondemand_detail::ReadFields(root, *record) || !document.AtEnd()) return nullptr;
    return record;
}

} // namespace engine::json

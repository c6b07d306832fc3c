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
#include <iterator>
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
bool ForEachElement(OnDemandValue& in, F& visit, bool* passedOver = nullptr) {
    return in.ForEachElement([](void* context, OnDemandValue& value) { return (*static_cast<F*>(context))(value); }, &visit, passedOver);
}

// The fields of a record type in the order of its field list: names, plain
// kinds and places, taken once from the first record read (a field lies at
// the same place in every record of its type).
template <class T>
class FieldTable {
public:
    static const FieldTable& Of(T& record) {
        static const FieldTable table(record);
        return table;
    }
    const FieldSlot* Slots() const { return _slots.data(); }
    std::size_t Count() const { return _slots.size(); }

private:
    explicit FieldTable(T& record) {
        auto collect = [&](const char* name, auto& field) {
            using F = std::remove_reference_t<decltype(field)>;
            _slots.push_back(FieldSlot::For(name, PlainTypeOf<F>(), reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&record)));
        };
        record.Fields(collect);
    }
    std::vector<FieldSlot> _slots;
};

// Reads the value into the field at Index of a record's field list (a field
// that is no plain one).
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
    const auto& table = FieldTable<T>::Of(record);
    auto other = [](void* context, int index, bool repeated, OnDemandValue& value) {
        IndexedFieldReader reader{index, repeated, value};
        static_cast<T*>(context)->Fields(reader);
        return reader.Ok;
    };
    return in.ReadRecord(table.Slots(), table.Count(), &record, other, &record);
}

// A list: its elements are read into a buffer of this thread, kept from
// list to list, and the list is then made at its size, at once: cheaper
// than counting the elements first or growing the list as they come.
template <class T>
bool ReadList(OnDemandValue& in, std::vector<T>& value) {
    thread_local std::vector<T> kept;
    thread_local bool keptInUse = false;
    std::vector<T> own; // for a list inside an element of a list of the same type
    const bool useKept = !keptInUse;
    std::vector<T>& buffer = useKept ? kept : own;
    struct Release {
        std::vector<T>& Buffer;
        bool Kept;
        ~Release() {
            Buffer.clear();
            if (!Kept) return;
            keptInUse = false;
            if (Buffer.capacity() > 64) std::vector<T>().swap(Buffer); // a long list's room is not held on to
        }
    } release{buffer, useKept};
    if (useKept) keptInUse = true;
    auto element = [&](OnDemandValue& item) { return ReadValue(item, buffer.emplace_back()); };
    bool passedOver = false;
    if (!ForEachElement(in, element, &passedOver)) return false;
    if (!passedOver) value.assign(std::make_move_iterator(buffer.begin()), std::make_move_iterator(buffer.end()));
    return true;
}

// Shared and optional values, maps: by the kind of the value.
template <class T>
bool ReadByKind(OnDemandValue& in, T& value) {
    Kind kind;
    if (!in.GetKind(kind)) return false;
    if constexpr (IsSharedPtr<T>::value) {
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
        return ForEachMember(in, member);
    } else {
        static_assert(sizeof(T) == 0, "no JSON reading for this field type");
    }
}

// The values that are no plain field: kept JSON, records, and the others by
// their kind.
template <class T>
bool ReadComposite(OnDemandValue& in, T& value) {
    if constexpr (std::is_same_v<T, Json>) return in.ReadTree(value);
    else if constexpr (IsRecord<T>) return ReadFields(in, value); // passes over what is no object
    else if constexpr (IsVector<T>::value) return ReadList(in, value); // and what is no array
    else return ReadByKind(in, value);
}

} // namespace ondemand_detail

// Reads one value into value as FromJson would from the tree; false when the
// text is not what this reader reads (value may then hold part of it).
template <class T>
bool ReadValue(OnDemandValue& in, T& value) {
    if constexpr (PlainTypeOf<T>() != PlainType::None) return in.ReadPlain(PlainTypeOf<T>(), &value);
    else return ondemand_detail::ReadComposite(in, value);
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

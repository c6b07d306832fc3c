#pragma once
// Plain records read straight from JSON text: the same results as FromJson
// on the parsed tree (unknown keys ignored, missing keys and values of the
// wrong kind keep the defaults, enumerations as integers, numbers out of the
// field's range keep the default, the last of repeated keys counts), without
// building the tree. ReadRecordText refuses what its parser does not read
// (malformed text, invalid UTF-8, integers beyond 64 bits, very deep nesting)
// and a value that is no object; the tree reader then decides and explains.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/json/JsonView.h"
#include "engine/json/Record.h"

namespace engine::json {

template <class T> void FromView(const JsonView& in, T& value);

// visit(key, value) for each member or element of in.
template <class F>
void ForEachIn(const JsonView& in, F&& visit) {
    in.ForEach([](void* context, std::string_view key, const JsonView& value) { (*static_cast<std::remove_reference_t<F>*>(context))(key, value); },
               static_cast<void*>(&visit));
}

// Gathers an object's members once, so that each field is looked up among
// them rather than by another walk over the object.
class ViewFieldReader {
public:
    explicit ViewFieldReader(const JsonView& in) {
        ForEachIn(in, [this](std::string_view key, const JsonView& value) {
            if (_count < _inline.size()) _inline[_count] = {key, value};
            else _overflow.push_back({key, value});
            ++_count;
        });
    }
    template <class F>
    void operator()(const char* name, F& value) {
        const std::string_view wanted(name);
        // From the last member back: of repeated keys the last one counts.
        for (std::size_t i = _count; i-- > 0;) {
            const Member& member = i < _inline.size() ? _inline[i] : _overflow[i - _inline.size()];
            if (member.key == wanted) {
                FromView(member.value, value);
                return;
            }
        }
    }

private:
    struct Member {
        std::string_view key;
        JsonView value;
    };
    std::array<Member, 16> _inline;
    std::vector<Member> _overflow;
    std::size_t _count = 0;
};

template <class T>
bool ReadNumber(const JsonView& in, T& value) {
    const JsonView::Kind kind = in.GetKind();
    if (in.IsNumber()) {
        if constexpr (std::is_integral_v<T>) {
            const double d = in.Number();
            if (!InRange<T>(d)) return false;
        }
        switch (kind) {
        case JsonView::Kind::Int: value = static_cast<T>(in.Int()); break;
        case JsonView::Kind::Unsigned: value = static_cast<T>(in.Unsigned()); break;
        default: value = static_cast<T>(in.Number()); break;
        }
        return true;
    }
    if (kind == JsonView::Kind::String) return ReadNumberText(std::string(in.String()), value);
    return false;
}

template <class T>
void FromView(const JsonView& in, T& value) {
    using Kind = JsonView::Kind;
    const Kind kind = in.GetKind();
    if constexpr (std::is_same_v<T, Json>) {
        value = in.ToTree();
    } else if constexpr (IsRecord<T>) {
        if (kind != Kind::Object) return;
        ViewFieldReader reader(in);
        value.Fields(reader);
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> raw{};
        if (ReadNumber(in, raw)) value = static_cast<T>(raw);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (kind == Kind::Bool) value = in.Bool();
    } else if constexpr (std::is_arithmetic_v<T>) {
        ReadNumber(in, value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (kind == Kind::String) value = std::string(in.String());
        else if (in.IsNumber()) value = in.NumberText();
    } else if constexpr (IsVector<T>::value) {
        if (kind != Kind::Array) return;
        value.clear();
        ForEachIn(in, [&](std::string_view, const JsonView& item) {
            typename T::value_type element{};
            FromView(item, element);
            value.push_back(std::move(element));
        });
    } else if constexpr (IsSharedPtr<T>::value) {
        if (kind == Kind::Null) {
            value = nullptr;
            return;
        }
        auto record = std::make_shared<typename T::element_type>();
        FromView(in, *record);
        value = std::move(record);
    } else if constexpr (IsOptional<T>::value) {
        if (kind == Kind::Null) {
            value.reset();
            return;
        }
        typename T::value_type inner{};
        FromView(in, inner);
        value = std::move(inner);
    } else if constexpr (IsStringMap<T>::value) {
        if (kind != Kind::Object) return;
        value.clear();
        ForEachIn(in, [&](std::string_view key, const JsonView& item) {
            auto& slot = value[std::string(key)];
            slot = typename T::mapped_type{}; // a repeated key: only its last value counts
            FromView(item, slot);
        });
    } else {
        static_assert(sizeof(T) == 0, "no JSON reading for this field type");
    }
}

// The parser of this thread, reused from record to record.
JsonDocument& ThreadJsonDocument();

// Reads one record from text; false (record untouched) when the text is not
// an object this reader reads.
template <class T>
bool ReadRecordText(std::string_view text, T& record) {
    JsonView root;
    if (!ThreadJsonDocument().Parse(text, root) || root.GetKind() != JsonView::Kind::Object) return false;
    FromView(root, record);
    return true;
}

} // namespace engine::json

#pragma once
// Names of enumeration values, for reading a value from its name and for
// titles. An enumeration gets names by specialising EnumNames next to its
// declaration, listing every value once:
//
//   template <> struct EnumNames<GenderEnum> {
//       static constexpr std::string_view TypeName = "GenderEnum";
//       static constexpr EnumName<GenderEnum> Values[] = {
//           {GenderEnum::Male, "Male"}, {GenderEnum::Female, "Female"}};
//   };

#include <concepts>
#include <optional>
#include <string_view>
#include <type_traits>

template <class T>
struct EnumName {
    T Value;
    std::string_view Name;
};

// No names unless specialised.
template <class T>
struct EnumNames;

template <class T>
concept NamedEnum = std::is_enum_v<T> && requires {
    { EnumNames<T>::TypeName } -> std::convertible_to<std::string_view>;
    { EnumNames<T>::Values[0] } -> std::convertible_to<EnumName<T>>;
};

// Compares ASCII letters without regard to case; other bytes must be equal.
constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The name of a value; nothing for a value the enumeration does not name.
template <NamedEnum T>
constexpr std::optional<std::string_view> NameOfEnumValue(T value) {
    for (const auto& entry : EnumNames<T>::Values)
        if (entry.Value == value) return entry.Name;
    return std::nullopt;
}

// The value with that name, compared without regard to case; nothing when
// no value has that name.
template <NamedEnum T>
constexpr std::optional<T> EnumValueNamed(std::string_view name) {
    for (const auto& entry : EnumNames<T>::Values)
        if (EqualsIgnoringCase(entry.Name, name)) return entry.Value;
    return std::nullopt;
}

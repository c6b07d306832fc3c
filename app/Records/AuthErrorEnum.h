#pragma once
// The error codes of the authentication service. Every backend failure's
// numeric code is named through this enumeration when it is shown
// (Utility::GetErrorString), whichever service failed. It is the clients'
// own enumeration, with the names of its one list.

#include <array>
#include <cstddef>
#include <string_view>

#include "app/Utilities/EnumNames.h"
#include "firebase/FirebaseError.h"

using AuthErrorEnum = firebase::ErrorCode;

template <>
struct EnumNames<AuthErrorEnum> {
    static constexpr std::string_view TypeName = "AuthErrorEnum";
    static constexpr auto Values = [] {
        std::array<EnumName<AuthErrorEnum>, std::size(firebase::ErrorCodeNames)> values{};
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = {firebase::ErrorCodeNames[i].Code, firebase::ErrorCodeNames[i].Name};
        return values;
    }();
};

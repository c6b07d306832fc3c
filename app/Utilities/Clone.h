#pragma once
// Utility::Clone: a deep copy through the JSON serialiser of plain records.
// Kept apart from Utility.h so that only its users compile the serialiser.

#include "app/Utilities/Utility.h"
#include "engine/json/Record.h"

namespace Dunmarel::Assets::Scripts::Utilities {

template <class T>
T Utility::Clone(const T& source) {
    T copy{};
    engine::json::FromJson(engine::json::ToJson(source), copy);
    return copy;
}

} // namespace Dunmarel::Assets::Scripts::Utilities

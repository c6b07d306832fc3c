#pragma once
// dynamic_cast for the per-frame and per-pass walks over components, without
// its cost: whether (and at which offset) a component of a given dynamic type
// is a T is found out once per type and remembered. A failed dynamic_cast
// compares type names all the way up the hierarchy, which made it most of the
// layout pass.

#include <cstddef>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

namespace engine {

template <class T, class From>
T* ComponentCast(From* from) {
    if (!from) return nullptr;
    constexpr std::ptrdiff_t NotA = static_cast<std::ptrdiff_t>(1) << (sizeof(std::ptrdiff_t) * 8 - 2);
    // One table per target type; the UI runs on one thread.
    static std::unordered_map<const std::type_info*, std::ptrdiff_t> offsets;
    const std::type_info* type = &typeid(*from);
    auto it = offsets.find(type);
    if (it == offsets.end()) {
        T* cast = dynamic_cast<T*>(from);
        std::ptrdiff_t offset = cast ? reinterpret_cast<const char*>(cast) - reinterpret_cast<const char*>(from) : NotA;
        it = offsets.emplace(type, offset).first;
    }
    if (it->second == NotA) return nullptr;
    // The T part sits at the same offset in every object of this dynamic type.
    using Byte = std::conditional_t<std::is_const_v<From>, const char, char>;
    return std::launder(reinterpret_cast<T*>(reinterpret_cast<Byte*>(from) + it->second));
}

} // namespace engine

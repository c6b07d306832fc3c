#include "backend/storage/ObjectName.h"

namespace backend::storage {

bool IsValidObjectName(std::string_view name) {
    if (name.empty() || name.size() > kMaxObjectNameBytes) return false;
    // NUL and backslash could reach a path; CR and LF the hosted store refuses too.
    if (name.find_first_of(std::string_view("\0\\\r\n", 4)) != std::string_view::npos) return false;
    size_t start = 0;
    while (true) {
        size_t end = name.find('/', start);
        std::string_view segment = name.substr(start, end == std::string_view::npos ? name.npos : end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

std::string_view TopFolder(std::string_view name) { return name.substr(0, name.find('/')); }

} // namespace backend::storage

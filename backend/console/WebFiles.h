#pragma once
// The console's pages, style and script, built into the program from
// backend/console/web (see EmbedWebFiles.cmake).

#include <cstddef>
#include <string_view>
#include <vector>

namespace backend::console {

struct WebFile {
    std::string_view name; // "console.js"
    const char* bytes;
    std::size_t size;
    std::string_view Text() const { return {bytes, size}; }
};

const std::vector<WebFile>& WebFiles();

// The file of that name; null when there is none.
inline const WebFile* FindWebFile(std::string_view name) {
    for (const WebFile& file : WebFiles())
        if (file.name == name) return &file;
    return nullptr;
}

} // namespace backend::console

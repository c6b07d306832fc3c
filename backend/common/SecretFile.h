#pragma once
// A secret kept as the first line of an owner-only file in the data
// directory: read when the file exists, made and written durably (mode 0600,
// never over an existing file) when it does not.

#include <filesystem>
#include <functional>
#include <string>

namespace backend::secrets {

// The first line of file; "" when it cannot be read.
std::string ReadFirstLine(const std::filesystem::path& file);

// The secret in file, or a new one from make() written there. Throws
// std::runtime_error when the file may be read by others, when usable()
// refuses what it holds ("<file> holds no <what>"), or when it cannot be written.
std::string LoadOrCreate(const std::filesystem::path& file, const std::function<std::string()>& make,
                         const std::function<bool(const std::string&)>& usable, const std::string& what);

} // namespace backend::secrets

#pragma once
// Whether an uploaded catalogue picture is what it must be, judged by its
// bytes and never by a file name or a stated type: a JPEG or PNG file that
// decodes whole, within the size limits.

#include <cstddef>
#include <string>

namespace backend::console {

inline constexpr std::size_t kMaxPictureBytes = 8u << 20;
inline constexpr int kMaxPictureSide = 4096;

struct PictureVerdict {
    std::string contentType; // "image/jpeg" or "image/png"; empty when refused
    std::string problem;     // why it was refused
    int width = 0, height = 0;
};

PictureVerdict CheckPicture(const std::string& bytes);

} // namespace backend::console

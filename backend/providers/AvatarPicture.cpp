#include "backend/providers/AvatarPicture.h"

#include <cstdint>
#include <functional>
#include <vector>

#include "backend/common/Jpeg.h"

namespace backend::providers {

std::string DrawAvatarJpeg(const std::string& accountId) {
    const std::size_t seed = std::hash<std::string>{}(accountId);
    const std::uint8_t background[3] = {static_cast<std::uint8_t>(90 + seed % 120),
                                        static_cast<std::uint8_t>(90 + (seed >> 8) % 120),
                                        static_cast<std::uint8_t>(90 + (seed >> 16) % 120)};
    const std::uint8_t figure[3] = {245, 245, 245};
    std::vector<std::uint8_t> pixels(kAvatarSize * kAvatarSize * 3);
    const double centre = kAvatarSize / 2.0;
    for (int y = 0; y < kAvatarSize; ++y) {
        for (int x = 0; x < kAvatarSize; ++x) {
            const double dx = x + 0.5 - centre;
            const double headY = y + 0.5 - kAvatarSize * 0.38;
            const double bodyY = y + 0.5 - kAvatarSize * 1.02;
            const bool head = dx * dx + headY * headY < (kAvatarSize * 0.18) * (kAvatarSize * 0.18);
            const bool body = dx * dx + bodyY * bodyY < (kAvatarSize * 0.42) * (kAvatarSize * 0.42);
            const std::uint8_t* colour = head || body ? figure : background;
            for (int c = 0; c < 3; ++c) pixels[(y * kAvatarSize + x) * 3 + c] = colour[c];
        }
    }
    return jpeg::Encode(kAvatarSize, kAvatarSize, pixels);
}

} // namespace backend::providers

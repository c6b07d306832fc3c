/*
 * Uploads decoded pictures as SDL textures and keeps them under the picture's address and corner
 * radius. Get hands back a stored texture while its weak reference still leads to the same
 * picture; otherwise it goes through Upload, which cuts the corners in a copy, reorders the bytes
 * and creates the texture. EndFrame sweeps out entries whose picture has died. The cache owns the
 * textures, so a caller must not destroy them, and the renderer has to outlive it.
 */
#include "render/PictureCache.h"

#include <algorithm>
#include <vector>

#include <SDL2/SDL.h>

#include "engine/log/Debug.h"

namespace render {

std::uint8_t CornerCoverage(int x, int y, int r) {
    // Distance is measured from the disc's centre at (r, r).
    constexpr int Samples = 4;
    int inside = 0;
    for (int sy = 0; sy < Samples; ++sy) {
        for (int sx = 0; sx < Samples; ++sx) {
            float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / Samples - static_cast<float>(r);
            float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / Samples - static_cast<float>(r);
            if (px * px + py * py <= static_cast<float>(r * r)) ++inside;
        }
    }
    // Adding half the sample count rounds to nearest: 8 of 16 samples inside give (2040 + 8) / 16
    // = 128, and all 16 give exactly 255.
    return static_cast<std::uint8_t>((inside * 255 + Samples * Samples / 2) / (Samples * Samples));
}

PictureCache::~PictureCache() {
    for (auto& [key, entry] : _entries)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
}

SDL_Texture* PictureCache::Upload(const engine::Texture& picture, int cornerRadius) {
    const std::uint8_t* pixels = picture.Rgba.data();
    std::vector<std::uint8_t> rounded;
    if (cornerRadius > 0) {
        rounded = picture.Rgba;
        // Half the shorter side is the limit, so the mirrored corners never share a pixel and none
        // is dimmed twice; a 100 x 40 picture asked for 30 gets 20.
        int r = std::min({cornerRadius, picture.Width / 2, picture.Height / 2});
        for (int y = 0; y < r; ++y) {
            for (int x = 0; x < r; ++x) {
                std::uint8_t cover = CornerCoverage(x, y, r);
                if (cover == 255) continue;
                int xs[2] = {x, picture.Width - 1 - x}, ys[2] = {y, picture.Height - 1 - y};
                for (int cy : ys)
                    for (int cx : xs) {
                        auto& a = rounded[(static_cast<std::size_t>(cy) * static_cast<std::size_t>(picture.Width) + static_cast<std::size_t>(cx)) * 4 + 3];
                        // Scales the picture's own alpha instead of replacing it, so transparent
                        // pixels stay transparent: 128 under a coverage of 128 becomes 64.
                        a = static_cast<std::uint8_t>(a * cover / 255);
                    }
            }
        }
        pixels = rounded.data();
    }
    // In the renderers' own byte order (B, G, R, A): the software renderer
    // blends that without converting on every draw.
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height) * 4);
    SDL_ConvertPixels(picture.Width, picture.Height, SDL_PIXELFORMAT_RGBA32, pixels, picture.Width * 4, SDL_PIXELFORMAT_BGRA32,
                      bgra.data(), picture.Width * 4);
    SDL_Texture* texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STATIC, picture.Width, picture.Height);
    if (!texture) {
        engine::Debug::LogError("Cannot upload the picture " + picture.Name + ": " + SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(texture, nullptr, bgra.data(), picture.Width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    ++_uploads;
    return texture;
}

SDL_Texture* PictureCache::Get(const std::shared_ptr<const engine::Texture>& picture, int cornerRadius) {
    if (!picture) return nullptr;
    Key key{picture.get(), cornerRadius};
    auto it = _entries.find(key);
    if (it != _entries.end()) {
        // The same address may belong to a newer picture once the old one is gone.
        if (it->second.picture.lock() == picture) return it->second.texture;
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        _entries.erase(it);
    }
    // A failed upload is stored as well, with a null texture, so it is not tried and logged again
    // for every frame while the picture lives.
    Entry entry{picture, Upload(*picture, cornerRadius)};
    _entries.emplace(key, entry);
    return entry.texture;
}

void PictureCache::EndFrame() {
    // Sweeping now and then is enough: a dead picture's texture only costs memory.
    if (++_frame % 60 != 0) return;
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (it->second.picture.expired()) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = _entries.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace render

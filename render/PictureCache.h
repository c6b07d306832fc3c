#pragma once
// The engine's decoded pictures uploaded as renderer textures, once each, the
// first time they are drawn; rounded-corner copies made once per radius.
// Entries of pictures the tree no longer holds are dropped. Internal to render/.

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

#include "engine/assets/Texture.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace render {

class PictureCache {
public:
    explicit PictureCache(SDL_Renderer* renderer) : _renderer(renderer) {}
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The texture of the picture; with cornerRadius > 0 (in the picture's own
    // pixels) a copy whose corners are cut round. Nothing when the upload fails.
    SDL_Texture* Get(const std::shared_ptr<const engine::Texture>& picture, int cornerRadius = 0);
    // Drops the textures of pictures that no longer exist.
    void EndFrame();

    long long Uploads() const { return _uploads; }
    std::size_t Size() const { return _entries.size(); }

private:
    struct Entry {
        std::weak_ptr<const engine::Texture> picture;
        SDL_Texture* texture = nullptr;
    };
    using Key = std::pair<const engine::Texture*, int>;
    struct KeyHash {
        std::size_t operator()(const Key& k) const { return std::hash<const void*>{}(k.first) ^ (static_cast<std::size_t>(k.second) << 1); }
    };
    SDL_Texture* Upload(const engine::Texture& picture, int cornerRadius);

    SDL_Renderer* _renderer;
    std::unordered_map<Key, Entry, KeyHash> _entries;
    long long _uploads = 0;
    long long _frame = 0;
};

// Coverage (0..255) of a quarter disc of radius r at pixel (x, y) of an r x r
// corner whose round edge faces the top-left, sampled 4 x 4 per pixel.
std::uint8_t CornerCoverage(int x, int y, int r);

} // namespace render

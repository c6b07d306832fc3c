/*
 * Holds what is drawn by the two picture widgets and derives their sizes from it. A new sprite or
 * texture dirties the layout as well as the scene, because PreferredSize reads its pixel size;
 * changes of look alone only touch the scene.
 */
#include "engine/widgets/Image.h"

#include "engine/core/Object.h"
#include "engine/layout/RectSizing.h"

namespace engine {

void Image::SetSprite(Sprite sprite) {
    if (_sprite == sprite) return;
    _sprite = std::move(sprite);
    Touch();
    MarkLayoutDirty();
}

void Image::SetPreserveAspect(bool value) {
    if (_preserveAspect == value) return;
    _preserveAspect = value;
    Touch();
}

void Image::SetCornerRadius(float radius) {
    if (_cornerRadius == radius) return;
    _cornerRadius = radius;
    Touch();
}

void Image::SetNativeSize() {
    if (!_sprite || !GetObject()) return;
    layout::SetSizeKeepingPivot(*GetObject(), {static_cast<float>(_sprite->Width), static_cast<float>(_sprite->Height)});
}

Rect Image::DrawRect() const {
    Rect rect = GetObject() ? GetObject()->WorldRect() : Rect{};
    // Without usable proportions or height the whole rect is used, which also keeps the divisions
    // below from dividing by zero.
    if (!_preserveAspect || !_sprite || _sprite->Width <= 0 || _sprite->Height <= 0 || rect.height <= 0) return rect;
    float ratio = _sprite->AspectRatio();
    // A rect wider than the picture limits it by height: ratio 1 in 200 x 100 gives 100 x 100,
    // moved 50 right. Otherwise width limits it: ratio 2 in 100 x 100 gives 100 x 50, moved 25
    // down.
    if (rect.width / rect.height > ratio) {
        float width = rect.height * ratio;
        return {rect.x + (rect.width - width) / 2, rect.y, width, rect.height};
    }
    float height = rect.width / ratio;
    return {rect.x, rect.y + (rect.height - height) / 2, rect.width, height};
}

float Image::PreferredSize(int axis) const {
    if (!_sprite) return 0;
    return static_cast<float>(axis == 0 ? _sprite->Width : _sprite->Height);
}

void RawImage::SetTexture(std::shared_ptr<Texture> texture) {
    if (_texture == texture) return;
    _texture = std::move(texture);
    Touch();
    MarkLayoutDirty();
}

void RawImage::SetUvRect(Rect uv) {
    if (_uvRect == uv) return;
    _uvRect = uv;
    Touch();
}

void RawImage::SetNativeSize() {
    if (!_texture || !GetObject()) return;
    // Only the shown part counts: a texture 200 wide with a UV width of 0.5 gives 100.
    // PreferredSize below uses the full texture.
    layout::SetSizeKeepingPivot(*GetObject(), {static_cast<float>(_texture->Width) * _uvRect.width,
                                               static_cast<float>(_texture->Height) * _uvRect.height});
}

float RawImage::PreferredSize(int axis) const {
    if (!_texture) return 0;
    return static_cast<float>(axis == 0 ? _texture->Width : _texture->Height);
}

} // namespace engine

#pragma once
// A picture (sprite) tinted with the colour, or a plain rectangle of the
// colour when there is no sprite. Optionally with rounded corners, or keeping
// the sprite's proportions inside the rect (the renderer draws DrawRect()).

#include "engine/assets/Texture.h"
#include "engine/core/RectTransform.h"
#include "engine/layout/LayoutSource.h"
#include "engine/widgets/Graphic.h"

namespace engine {

class Image : public Graphic, public LayoutSource {
public:
    Image() : Graphic(true) {}
    explicit Image(Sprite sprite) : Graphic(true), _sprite(std::move(sprite)) {}

    const char* Kind() const override { return "Image"; }
    std::string DescribeValue() const override { return _sprite ? _sprite->Name : std::string(); }

    const Sprite& GetSprite() const { return _sprite; }
    void SetSprite(Sprite sprite);
    bool PreserveAspect() const { return _preserveAspect; }
    void SetPreserveAspect(bool value);
    // Corner radius in pixels for rounded rectangles; 0 draws square corners.
    float CornerRadius() const { return _cornerRadius; }
    void SetCornerRadius(float radius);

    // Sizes the object to the sprite's pixel size, keeping its pivot in place.
    void SetNativeSize();
    // Where the picture is drawn: the rect, or the largest centred part of it
    // with the sprite's proportions when PreserveAspect is on.
    Rect DrawRect() const;

    float PreferredSize(int axis) const override;

private:
    Sprite _sprite;
    bool _preserveAspect = false;
    float _cornerRadius = 0;
};

// A texture drawn as it is (pictures downloaded at run time).
class RawImage : public Graphic, public LayoutSource {
public:
    RawImage() : Graphic(true) {}

    const char* Kind() const override { return "RawImage"; }
    std::string DescribeValue() const override { return _texture ? _texture->Name : std::string(); }

    const std::shared_ptr<Texture>& GetTexture() const { return _texture; }
    void SetTexture(std::shared_ptr<Texture> texture);
    // The part of the texture shown, as fractions (0,0,1,1 = all of it).
    const Rect& UvRect() const { return _uvRect; }
    void SetUvRect(Rect uv);
    void SetNativeSize();

    float PreferredSize(int axis) const override;

private:
    std::shared_ptr<Texture> _texture;
    Rect _uvRect{0, 0, 1, 1};
};

} // namespace engine

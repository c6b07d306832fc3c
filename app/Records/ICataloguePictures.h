#pragma once
// Fetching the picture of a catalogue article: from the picture cache when
// the file store's MD5 hash of the picture names a cached file, otherwise by
// download (which fills the cache). By default the file store and the GUI
// manager's picture download of the run.

#include <functional>
#include <memory>
#include <string>

#include "app/Bases/RunService.h"

namespace engine {
struct Texture;
}

class ICataloguePictures {
public:
    using OnPictureFetched = std::function<void(std::shared_ptr<engine::Texture>)>;

    virtual ~ICataloguePictures() = default;
    // Starts fetching the picture of the article itemId, stored in the file
    // store as ShopItemData/<itemId>/icon.jpg and downloadable from iconUrl.
    // Returns at once; onPictureFetched runs once when the fetch has ended,
    // with the picture or with nothing (no picture could be had).
    virtual void FetchPicture(const std::string& itemId, const std::string& iconUrl, OnPictureFetched onPictureFetched) = 0;

    static ICataloguePictures& Default();
};

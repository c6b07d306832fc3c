#include "app/Records/ProfileData.h"

#include <algorithm>

namespace {

void TakeText(std::string& field, const std::string& value) {
    if (!value.empty()) field = value;
}

void TakeId(int& field, int value) {
    if (value > 0) field = value;
}

} // namespace

void ProfileData::ApplyUpdate(const ProfileUpdate& update) {
    TakeText(_userName, update.UserName);
    TakeText(_address, update.Address);
    TakeText(_phoneNumber, update.PhoneNumber);
    TakeText(_profilePictureUrl, update.ProfilePictureUrl);
    TakeText(ProvinceName, update.ProvinceName);
    TakeText(CityName, update.CityName);
    TakeText(PostalCode, update.PostalCode);
    TakeText(SubdistrictName, update.SubdistrictName);
    if (update.Gender != Dunmarel::GenderEnum::None) _gender = update.Gender;
    TakeId(ProvinceId, update.ProvinceId);
    TakeId(CityId, update.CityId);
    TakeId(SubdistrictId, update.SubdistrictId);
}

bool ProfileData::ToggleWishlistItem(const std::string& itemId) {
    auto it = std::find(WishlistItemId.begin(), WishlistItemId.end(), itemId);
    if (it != WishlistItemId.end()) {
        WishlistItemId.erase(it);
        return false;
    }
    WishlistItemId.push_back(itemId);
    return true;
}

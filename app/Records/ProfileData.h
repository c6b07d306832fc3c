#pragma once
// A customer's profile: contact data, gender, picture address, delivery
// region (as the courier-cost service names it), wishlist, this device's push
// token and the state of the rate-the-app question. Stored whole at
// ProfileData/{Id}; the JSON keys are the field names, leading underscores
// included. The private fields change only through the operations below.

#include <string>
#include <utility>
#include <vector>

#include "app/Records/GenderEnum.h"
#include "app/Records/RatingEnum.h"

// The values of a profile update; a field keeps its value when the update
// gives none: an empty text, the gender None, an id of 0 or less. Meant
// for designated initialisers; every member has an initialiser so that
// naming only some of them stays warning-free.
struct ProfileUpdate {
    std::string UserName{};
    std::string PhoneNumber{};
    std::string Address{};
    std::string ProfilePictureUrl{};
    Dunmarel::GenderEnum Gender = Dunmarel::GenderEnum::None;
    int ProvinceId = -1;
    int CityId = -1;
    std::string ProvinceName{};
    std::string CityName{};
    std::string PostalCode{};
    int SubdistrictId = -1;
    std::string SubdistrictName{};
};

class ProfileData {
public:
    ProfileData() = default;
    // A new customer's profile with its account address.
    explicit ProfileData(std::string email) : _email(std::move(email)) {}

    const std::string& Email() const { return _email; }
    const std::string& Username() const { return _userName; }
    const std::string& Address() const { return _address; }
    const std::string& PhoneNumber() const { return _phoneNumber; }
    Dunmarel::GenderEnum Gender() const { return _gender; }
    const std::string& ProfilePictureUrl() const { return _profilePictureUrl; }

    // Replaces the fields the update gives a value for; never the e-mail.
    void ApplyUpdate(const ProfileUpdate& update);
    // Removes the article from the wishlist when it is there (its first
    // entry), appends it at the end otherwise. True when it was appended.
    bool ToggleWishlistItem(const std::string& itemId);

    std::vector<std::string> WishlistItemId; // in the order they were added
    std::string MessengerRegistrationToken; // as it was at the last save
    int ProvinceId = 0; // courier-cost ids; 0 until set
    int CityId = 0;
    int SubdistrictId = 0;
    std::string ProvinceName;
    std::string CityName;
    std::string SubdistrictName;
    std::string PostalCode;
    RatingEnum Rating = RatingEnum::NotRated;

    template <class V>
    void Fields(V& v) {
        v("_email", _email);
        v("_userName", _userName);
        v("_address", _address);
        v("_phoneNumber", _phoneNumber);
        v("_gender", _gender);
        v("_profilePictureUrl", _profilePictureUrl);
        v("_role", _role);
        v("WishlistItemId", WishlistItemId);
        v("MessengerRegistrationToken", MessengerRegistrationToken);
        v("ProvinceId", ProvinceId);
        v("CityId", CityId);
        v("SubdistrictId", SubdistrictId);
        v("ProvinceName", ProvinceName);
        v("CityName", CityName);
        v("SubdistrictName", SubdistrictName);
        v("PostalCode", PostalCode);
        v("Rating", Rating);
    }

private:
    std::string _email;
    std::string _userName;
    std::string _address;
    std::string _phoneNumber;
    Dunmarel::GenderEnum _gender = Dunmarel::GenderEnum::Male;
    std::string _profilePictureUrl;
    std::string _role = "user"; // nothing in the app reads or changes it
};

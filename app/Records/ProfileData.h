#pragma once
// A customer's profile: contact data, gender, picture address, delivery
// region (as the courier-cost service names it), wishlist, this device's push
// token and the state of the rate-the-app question. Stored whole at
// ProfileData/{Id}; the JSON keys are the field names, leading underscores
// included. The private fields change only through the operations below.
//
// The signed-in customer's profile, the current profile, is the one the
// authentication service holds (FirebaseAuthenticationManager::ProfileData).
// Besides it the class keeps Instance(), the most recently constructed
// profile that still exists, and OnProfileDataUpdated(), raised after every
// processed load or change. Both belong to the run. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Records/GenderEnum.h"
#include "app/Records/RatingEnum.h"
#include "engine/events/ListenerList.h"
#include "engine/tasks/Task.h"

struct ShopItemData;
struct ChildChangedEventArgs;
namespace firebase::database {
class DataSnapshot;
class NodeListener;
} // namespace firebase::database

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
    using OnSaveCompleted = std::function<void(bool)>;

    // Every construction (copies and the JSON reader's included) makes the
    // new record Instance().
    ProfileData();
    // A profile with its account address; nothing is saved.
    explicit ProfileData(std::string email);
    // A new customer's profile, saved at once under the busy overlay, with no
    // delivery region; onSaveCompleted gets the save's success.
    ProfileData(std::string email, const std::string& userName, const std::string& phoneNumber, const std::string& address,
                const std::string& profilePictureUrl, Dunmarel::GenderEnum gender, OnSaveCompleted onSaveCompleted);
    ProfileData(const ProfileData& other);
    ProfileData& operator=(const ProfileData& other) = default;
    ~ProfileData();

    // The most recently constructed profile that still exists; nothing when
    // there is none.
    static ProfileData* Instance();
    // Hears the current profile after every processed load or change.
    static engine::ListenerList<std::shared_ptr<ProfileData>>& OnProfileDataUpdated();

    // The signed-in account's id, or this device's id while nobody is signed
    // in; computed on every read, never stored.
    std::string Id() const;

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

    // ApplyUpdate, then Save. showBusyPanel: the busy overlay covers the save.
    void UpdateData(const ProfileUpdate& update, OnSaveCompleted onSaveCompleted, bool showBusyPanel);
    // Takes this device's push token into MessengerRegistrationToken and
    // replaces the whole stored record with this one. onSaveCompleted (may be
    // empty) gets true when the write neither failed nor was cancelled.
    void Save(OnSaveCompleted onSaveCompleted, bool showBusyPanel);

    // Adds the item to the current profile's wishlist or removes it and saves
    // the current profile, under the busy overlay; onWishlistCompleted runs
    // when the save has finished, whatever its outcome.
    static void WishlistItem(const ShopItemData& data, std::function<void()> onWishlistCompleted);

    // Reads the current profile's node (ProfileData/{Id}) and follows its
    // changes (one more listener per call, never removed). onProfileLoaded
    // (may be empty) runs after the read has been processed. Nothing at all
    // happens while nobody is signed in.
    static void Load(std::function<void()> onProfileLoaded);
    // The end of Load's read (nothing when no read could be made).
    static void OnDatabaseLoaded(const engine::Task<firebase::database::DataSnapshot>* task);
    // A snapshot of the profile node replaces the current profile (an empty
    // node of the signed-in account gets a new profile from its e-mail
    // address, saved); a snapshot of one of its fields changes nothing.
    // Either way the update listeners hear the current profile.
    static void ProcessData(const firebase::database::DataSnapshot& data);
    static void OnDataChanged(const firebase::database::NodeListener* sender, const ChildChangedEventArgs& args);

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

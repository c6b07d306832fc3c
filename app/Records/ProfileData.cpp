/*
 * Keeps the customer's profile in step with its stored record. Edits change the object in memory
 * first and then hand it to the record store. Loaded and pushed snapshots both go through
 * ProcessData, which may put a new profile object into the session before it tells the listeners,
 * so a pointer taken earlier can be outdated. Separately, the constructors enter each profile in a
 * run-wide list whose last entry is Instance().
 */
#include "app/Records/ProfileData.h"

#include <algorithm>
#include <cctype>

#include "app/Bases/Database.h"
#include "app/Bases/IBusyCover.h"
#include "app/Bases/IRecordStore.h"
#include "app/Bases/IScreenLog.h"
#include "app/Records/IAccountSession.h"
#include "app/Records/ShopItemData.h"
#include "engine/core/Scene.h"
#include "engine/json/Record.h"
#include "engine/log/Debug.h"

namespace {

// An empty text means "not given", so an update cannot clear a field.
void TakeText(std::string& field, const std::string& value) {
    if (!value.empty()) field = value;
}

// Only ids above 0 are taken; 0 or less keeps the old one.
void TakeId(int& field, int value) {
    if (value > 0) field = value;
}

void Log(const std::string& line) { engine::Debug::Log("[ProfileData] " + line); }

// The length check keeps std::equal inside b, and the characters pass as unsigned char because
// std::tolower is undefined for most negative values.
bool SameAddress(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The live profiles in the order they were constructed; the last one is Instance().
struct ProfileRun {
    // Not owned: the constructors add the entries and the destructor takes them out.
    std::vector<ProfileData*> live;
    engine::ListenerList<std::shared_ptr<ProfileData>> onProfileDataUpdated;
};

ProfileRun& Run() {
    static ProfileRun run;
    // The static initialiser registers the hook once, on the first call. The hook empties the
    // lists in place, so references to the listener list stay valid across a run reset.
    static bool registered = [] {
        engine::Scene::AddRunResetHook([] {
            run.live.clear();
            run.onProfileDataUpdated.RemoveAllListeners();
        });
        return true;
    }();
    (void)registered;
    return run;
}

IAccountSession& Session() { return RunService<IAccountSession>::Current(); }

} // namespace

ProfileData::ProfileData() { Run().live.push_back(this); }

ProfileData::ProfileData(std::string email) : _email(std::move(email)) { Run().live.push_back(this); }

// Follows the same path as a later edit: the values are applied, the save starts, and the busy
// cover stays up until the save has ended. An empty text or a gender of None leaves the field at
// its initial value.
ProfileData::ProfileData(std::string email, const std::string& userName, const std::string& phoneNumber, const std::string& address,
                         const std::string& profilePictureUrl, Dunmarel::GenderEnum gender, OnSaveCompleted onSaveCompleted)
    : ProfileData(std::move(email)) {
    UpdateData({.UserName = userName,
                .PhoneNumber = phoneNumber,
                .Address = address,
                .ProfilePictureUrl = profilePictureUrl,
                .Gender = gender},
               std::move(onSaveCompleted), true);
}

// Written out because a copy has to enter the live list under its own address, which makes the
// copy the new Instance(). A member added to the class must be added here too, or copies lose it.
ProfileData::ProfileData(const ProfileData& other)
    : WishlistItemId(other.WishlistItemId),
      MessengerRegistrationToken(other.MessengerRegistrationToken),
      ProvinceId(other.ProvinceId),
      CityId(other.CityId),
      SubdistrictId(other.SubdistrictId),
      ProvinceName(other.ProvinceName),
      CityName(other.CityName),
      SubdistrictName(other.SubdistrictName),
      PostalCode(other.PostalCode),
      Rating(other.Rating),
      _email(other._email),
      _userName(other._userName),
      _address(other._address),
      _phoneNumber(other._phoneNumber),
      _gender(other._gender),
      _profilePictureUrl(other._profilePictureUrl),
      _role(other._role) {
    Run().live.push_back(this);
}

ProfileData::~ProfileData() {
    auto& live = Run().live;
    // Profiles may be destroyed in any order: with A, B and C live, destroying C makes B the
    // instance again, while destroying A changes nothing for callers. std::next(it).base() is the
    // forward iterator to the entry that the reverse search found. After a run reset an older
    // profile is no longer listed and nothing is erased.
    if (auto it = std::find(live.rbegin(), live.rend(), this); it != live.rend()) live.erase(std::next(it).base());
}

ProfileData* ProfileData::Instance() {
    auto& live = Run().live;
    return live.empty() ? nullptr : live.back();
}

engine::ListenerList<std::shared_ptr<ProfileData>>& ProfileData::OnProfileDataUpdated() { return Run().onProfileDataUpdated; }

// The installation id stands in while nobody is signed in, so the id of one and the same object
// can change at sign-in.
std::string ProfileData::Id() const {
    if (auto user = Session().SignedInUser()) return user->UserId;
    return Session().InstallationId();
}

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

// Returns true when the item was added and false when it was taken off. An item added again goes
// to the end of the list.
bool ProfileData::ToggleWishlistItem(const std::string& itemId) {
    auto it = std::find(WishlistItemId.begin(), WishlistItemId.end(), itemId);
    if (it != WishlistItemId.end()) {
        WishlistItemId.erase(it);
        return false;
    }
    WishlistItemId.push_back(itemId);
    return true;
}

void ProfileData::UpdateData(const ProfileUpdate& update, OnSaveCompleted onSaveCompleted, bool showBusyPanel) {
    Log("Profile picture: " + update.ProfilePictureUrl);
    // Save takes the cover down again, so the same flag has to be passed on to it.
    if (showBusyPanel) ShowBusyCover(true);
    ApplyUpdate(update);
    Save(std::move(onSaveCompleted), showBusyPanel);
}

void ProfileData::Save(OnSaveCompleted onSaveCompleted, bool showBusyPanel) {
    // Read again at each save, so the record carries the device's present token, or an empty one
    // while there is none.
    MessengerRegistrationToken = Session().PushRegistrationToken();
    // Captures no pointer to the profile, since the session may have replaced that object by the
    // time the write ends.
    auto finished = [onSaveCompleted = std::move(onSaveCompleted), showBusyPanel](const engine::Task<>& write) {
        const bool success = write.IsCompletedSuccessfully();
        Log(std::string("Save Status: ") + (success ? "True" : "False"));
        if (onSaveCompleted) onSaveCompleted(success);
        if (showBusyPanel) ShowBusyCover(false);
    };
    RunService<IRecordStore>::Current().Save(*this, std::move(finished));
}

void ProfileData::WishlistItem(const ShopItemData& data, std::function<void()> onWishlistCompleted) {
    auto profile = Session().Profile();
    if (!profile) {
        // Nothing is toggled or saved without a profile, but the caller is still told, so it is
        // not left waiting.
        if (onWishlistCompleted) onWishlistCompleted();
        return;
    }
    ShowBusyCover(true);
    profile->ToggleWishlistItem(data.Id());
    profile->Save(
        [onWishlistCompleted = std::move(onWishlistCompleted)](bool) {
            if (onWishlistCompleted) onWishlistCompleted();
            ShowBusyCover(false);
        },
        true);
}

void ProfileData::Load(std::function<void()> onProfileLoaded) {
    auto profile = Session().Profile();
    // Without a signed-in account or a profile object no load starts, and onProfileLoaded is not
    // called.
    if (!Session().SignedInUser() || !profile) return;
    RunService<IRecordStore>::Current().Load(
        *profile,
        [onProfileLoaded = std::move(onProfileLoaded)](const engine::Task<firebase::database::DataSnapshot>* task) {
            // Runs before the callback, so onProfileLoaded finds the new profile already in the
            // session. After a failed load the profile stays as it was and the callback still
            // runs.
            OnDatabaseLoaded(task);
            if (onProfileLoaded) onProfileLoaded();
        },
        &ProfileData::OnDataChanged);
}

void ProfileData::OnDatabaseLoaded(const engine::Task<firebase::database::DataSnapshot>* task) {
    if (task && task->IsCompletedSuccessfully()) ProcessData(task->Result());
}

void ProfileData::ProcessData(const firebase::database::DataSnapshot& data) {
    auto& session = Session();
    if (!session.HasAccounts()) return;
    // The key comparison and the listeners below need a profile object, so an empty one is put in
    // place first.
    if (!session.Profile()) session.SetProfile(std::make_shared<ProfileData>());
    // A snapshot with another key changes nothing, yet the listeners are still called with the
    // current profile.
    if (data.Key() == session.Profile()->Id()) {
        engine::json::Json value;
        try {
            value = data.Value();
        } catch (const std::exception&) {
            // An unreadable value is treated as null. Making a new profile also requires that the
            // snapshot does not exist, so null alone never leads to one.
            value = nullptr;
        }
        if (value.is_object()) {
            // Filled as a fresh object, so that old values do not linger where the record lacks a
            // field.
            auto loaded = std::make_shared<ProfileData>();
            engine::json::FromJson(value, *loaded);
            session.SetProfile(std::move(loaded));
        } else if (auto user = session.SignedInUser(); !data.Exists() && user) {
            // An account whose profile was never stored. The profile that a
            // registration has just built (and is saving) is kept; any other
            // account gets a new profile from its e-mail address.
            auto current = session.Profile();
            // Letter case is ignored, so a registration typed with capitals still counts as the
            // account's own.
            if (current->Email().empty() || !SameAddress(current->Email(), user->Email)) {
                Log("No stored profile for " + data.Key() + "; a new one is made from the account's e-mail address");
                auto made = std::make_shared<ProfileData>(user->Email);
                session.SetProfile(made);
                // Saved in the background, with no callback and no busy cover.
                made->Save(nullptr, false);
            }
        } else {
            engine::Debug::LogError("[ProfileData] The stored profile " + data.Key() + " is not a profile record; it is left as it is");
        }
    }
    OnProfileDataUpdated().Invoke(session.Profile());
}

void ProfileData::OnDataChanged(const firebase::database::NodeListener*, const ChildChangedEventArgs& args) {
    Log("Profile changed: " + args.Snapshot.Key());
    // On an error the snapshot is not processed: the message goes to the screen log, and neither
    // the profile nor its listeners are touched.
    if (args.DatabaseError) {
        ScreenLog(args.DatabaseError->Message);
        return;
    }
    ProcessData(args.Snapshot);
}

#include "app/Records/ProfileData.h"

#include <algorithm>
#include <cctype>

#include "app/Bases/Database.h"
#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Managers/GuiManager.h"
#include "app/Managers/PushTokenAccess.h"
#include "app/Records/ShopItemData.h"
#include "engine/core/Scene.h"
#include "engine/json/Record.h"
#include "engine/log/Debug.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

void TakeText(std::string& field, const std::string& value) {
    if (!value.empty()) field = value;
}

void TakeId(int& field, int value) {
    if (value > 0) field = value;
}

void Log(const std::string& line) { engine::Debug::Log("[ProfileData] " + line); }

bool SameAddress(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The live profiles in the order they were constructed; the last one is Instance().
struct ProfileRun {
    std::vector<ProfileData*> live;
    engine::ListenerList<std::shared_ptr<ProfileData>> onProfileDataUpdated;
};

ProfileRun& Run() {
    static ProfileRun run;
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

FirebaseAuthenticationManager* Authentication() {
    return FirebaseAuthenticationManager::InstanceReady() ? FirebaseAuthenticationManager::Instance() : nullptr;
}

} // namespace

ProfileData::ProfileData() { Run().live.push_back(this); }

ProfileData::ProfileData(std::string email) : _email(std::move(email)) { Run().live.push_back(this); }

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
    if (auto it = std::find(live.rbegin(), live.rend(), this); it != live.rend()) live.erase(std::next(it).base());
}

ProfileData* ProfileData::Instance() {
    auto& live = Run().live;
    return live.empty() ? nullptr : live.back();
}

engine::ListenerList<std::shared_ptr<ProfileData>>& ProfileData::OnProfileDataUpdated() { return Run().onProfileDataUpdated; }

std::string ProfileData::Id() const {
    if (auto* auth = Authentication(); auth && auth->User) return auth->User->UserId;
    return FirebaseServices::AppInstanceId();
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
    if (showBusyPanel) GuiManager::ShowBusyPanel(true);
    ApplyUpdate(update);
    Save(std::move(onSaveCompleted), showBusyPanel);
}

void ProfileData::Save(OnSaveCompleted onSaveCompleted, bool showBusyPanel) {
    MessengerRegistrationToken = push_token::CurrentRegistrationToken();
    auto finished = [onSaveCompleted = std::move(onSaveCompleted), showBusyPanel](const engine::Task<>& write) {
        const bool success = write.IsCompletedSuccessfully();
        Log(std::string("Save Status: ") + (success ? "True" : "False"));
        if (onSaveCompleted) onSaveCompleted(success);
        if (showBusyPanel) GuiManager::ShowBusyPanel(false);
    };
    auto* database = FirebaseDatabaseManager::Instance();
    if (!database) {
        finished(engine::Task<>::FromFailure(engine::Failure::Plain("the database service has ended")));
        return;
    }
    database->SaveToDatabase(*this, std::move(finished));
}

void ProfileData::WishlistItem(const ShopItemData& data, std::function<void()> onWishlistCompleted) {
    auto* auth = Authentication();
    if (!auth || !auth->ProfileData) {
        if (onWishlistCompleted) onWishlistCompleted();
        return;
    }
    GuiManager::ShowBusyPanel(true);
    auth->ProfileData->ToggleWishlistItem(data.Id());
    auth->ProfileData->Save(
        [onWishlistCompleted = std::move(onWishlistCompleted)](bool) {
            if (onWishlistCompleted) onWishlistCompleted();
            GuiManager::ShowBusyPanel(false);
        },
        true);
}

void ProfileData::Load(std::function<void()> onProfileLoaded) {
    auto* auth = Authentication();
    if (!auth || !auth->User || !auth->ProfileData) return;
    auto* database = FirebaseDatabaseManager::Instance();
    if (!database) return;
    database->LoadFromDatabase(
        *auth->ProfileData,
        [onProfileLoaded = std::move(onProfileLoaded)](const engine::Task<firebase::database::DataSnapshot>* task) {
            OnDatabaseLoaded(task);
            if (onProfileLoaded) onProfileLoaded();
        },
        &ProfileData::OnDataChanged);
}

void ProfileData::OnDatabaseLoaded(const engine::Task<firebase::database::DataSnapshot>* task) {
    if (task && task->IsCompletedSuccessfully()) ProcessData(task->Result());
}

void ProfileData::ProcessData(const firebase::database::DataSnapshot& data) {
    auto* auth = Authentication();
    if (!auth) return;
    if (!auth->ProfileData) auth->ProfileData = std::make_shared<ProfileData>();
    if (data.Key() == auth->ProfileData->Id()) {
        engine::json::Json value;
        try {
            value = data.Value();
        } catch (const std::exception&) {
            value = nullptr;
        }
        if (value.is_object()) {
            auto loaded = std::make_shared<ProfileData>();
            engine::json::FromJson(value, *loaded);
            auth->ProfileData = std::move(loaded);
        } else if (!data.Exists() && auth->User) {
            // An account whose profile was never stored. The profile that a
            // registration has just built (and is saving) is kept; any other
            // account gets a new profile from its e-mail address.
            if (auth->ProfileData->Email().empty() || !SameAddress(auth->ProfileData->Email(), auth->User->Email)) {
                Log("No stored profile for " + data.Key() + "; a new one is made from the account's e-mail address");
                auth->ProfileData = std::make_shared<ProfileData>(auth->User->Email);
                auth->ProfileData->Save(nullptr, false);
            }
        } else {
            engine::Debug::LogError("[ProfileData] The stored profile " + data.Key() + " is not a profile record; it is left as it is");
        }
    }
    OnProfileDataUpdated().Invoke(auth->ProfileData);
}

void ProfileData::OnDataChanged(const firebase::database::NodeListener*, const ChildChangedEventArgs& args) {
    Log("Profile changed: " + args.Snapshot.Key());
    if (args.DatabaseError) {
        if (auto* gui = GuiManager::Instance()) gui->DebugLog(args.DatabaseError->Message);
        return;
    }
    ProcessData(args.Snapshot);
}

#include "app/Panels/ProfilePanel.h"

#include "app/Bases/NativeMessage.h"
#include "app/Managers/CourierManager.h"
#include "app/Managers/FileBrowserManager.h"
#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseStorageManager.h"
#include "app/Panels/TopPanel.h"
#include "app/Records/ProfileData.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "platform/files/SettingsStore.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

// Calls the panel's operation when the panel still exists.
template <class... Args>
auto OnPanel(ProfilePanel* panel, void (ProfilePanel::*operation)(Args...)) {
    return [self = engine::Ref<ProfilePanel>(panel), operation](Args... args) {
        if (auto* p = self.Get()) (p->*operation)(args...);
    };
}

FirebaseAuthenticationManager* Accounts() { return FirebaseAuthenticationManager::Instance(); }

} // namespace

void ProfilePanel::Initialize() {
    engine::Ref<ProfilePanel> self(this);
    ProfileData::OnProfileDataUpdated().AddListener([self](std::shared_ptr<ProfileData> profile) {
        if (auto* panel = self.Get()) panel->OnProfileDataUpdated(profile);
    });
    if (auto* edit = EditButton.Get()) edit->OnClick.AddListener(OnPanel(this, &ProfilePanel::EditProfile));
    if (auto* save = SaveButton.Get()) save->OnClick.AddListener(OnPanel(this, &ProfilePanel::SaveProfile));
    for (auto* input : {UsernameInputField.Get(), PhoneInputField.Get(), AddressInputField.Get()})
        if (input) input->OnValueChanged.AddListener(OnPanel(this, &ProfilePanel::OnValueChanged));
    if (auto* gender = GenderDropDown.Get()) gender->OnValueChanged.AddListener([self](int) {
        if (auto* panel = self.Get()) panel->_isEdit = true;
    });
    if (auto* subdistrict = SubdistrictDropdown.Get())
        subdistrict->OnValueChanged.AddListener(OnPanel(this, &ProfilePanel::OnSubdistrictChanged));
    if (auto* city = CityDropdown.Get()) city->OnValueChanged.AddListener(OnPanel(this, &ProfilePanel::OnCityChanged));
    AskForProvinces();
    SetInputField(false);
    BasePanel::Initialize();
}

void ProfilePanel::SetActive(bool value) {
    if (value) {
        if (auto* top = GuiManager::Instance()->GetPanel<TopPanel>()) top->SetCurrentStateText("PROFILE");
        if (auto* accounts = Accounts()) accounts->ReloadUser(OnPanel(this, &ProfilePanel::ShowVerified));
        // A list that did not come (no network at the start) is asked for again.
        if (!_province || _province->rajaongkir.results.empty()) AskForProvinces();
    }
    BasePanel::SetActive(value);
}

void ProfilePanel::AskForProvinces() {
    auto* courier = CourierManager::Instance();
    if (!courier) return;
    courier->GetProvince([self = engine::Ref<ProfilePanel>(this)](const std::shared_ptr<::Province>& provinces) {
        if (auto* panel = self.Get()) panel->OnProvincesArrived(provinces);
    });
}

void ProfilePanel::EditProfile() { SetInputField(true); }

void ProfilePanel::SetInputField(bool value) {
    for (auto* input : {UsernameInputField.Get(), PhoneInputField.Get(), AddressInputField.Get()})
        if (input) input->SetInteractable(value);
    for (auto* dropdown : {GenderDropDown.Get(), ProvinceDropdown.Get(), CityDropdown.Get(), SubdistrictDropdown.Get()})
        if (dropdown) dropdown->SetInteractable(value);
    if (auto* save = SaveButton.Get()) save->SetInteractable(value);
    if (auto* edit = EditButton.Get()) edit->SetInteractable(!value);
}

void ProfilePanel::SaveProfile() {
    auto* accounts = Accounts();
    auto profile = accounts ? accounts->ProfileData : nullptr;
    if (_isEdit && profile) {
        // A province without its city and subdistrict would pair with the
        // stored ones of another province (an id not given keeps the stored one).
        if (_provinceId > 0 && (_cityId <= 0 || _subdistrictId <= 0)) {
            ShowNativeMessage("Profile", kRegionIncomplete, "Ok");
            return;
        }
        ProfileUpdate update{
            .UserName = UsernameInputField ? UsernameInputField->GetText() : std::string(),
            .PhoneNumber = PhoneInputField ? PhoneInputField->GetText() : std::string(),
            .Address = AddressInputField ? AddressInputField->GetText() : std::string(),
            .ProfilePictureUrl = ProfilePictureUrl,
            .Gender = static_cast<Dunmarel::GenderEnum>(GenderDropDown ? GenderDropDown->Value() : 2),
            .ProvinceId = _provinceId,
            .CityId = _cityId,
            .ProvinceName = _provinceName,
            .CityName = _cityName,
            .PostalCode = _postalCode,
            .SubdistrictId = _subdistrictId,
            .SubdistrictName = _subdistrictName,
        };
        profile->UpdateData(update, OnPanel(this, &ProfilePanel::OnSaveCompleted), true);
        return;
    }
    _isEdit = false;
    SetInputField(false);
}

void ProfilePanel::OnSaveCompleted(bool) {
    _isEdit = false;
    SetInputField(false);
}

void ProfilePanel::OnValueChanged(const std::string&) { _isEdit = true; }

void ProfilePanel::OnProvincesArrived(const std::shared_ptr<::Province>& provinces) {
    _province = provinces;
    auto* dropdown = ProvinceDropdown.Get();
    if (!dropdown) return;
    dropdown->ClearOptions();
    dropdown->AddOption("-");
    if (_province)
        for (const auto& entry : _province->rajaongkir.results) dropdown->AddOption(entry.province);
    dropdown->RefreshShownValue();
    if (!_provinceListening) {
        _provinceListening = true;
        dropdown->OnValueChanged.AddListener(OnPanel(this, &ProfilePanel::OnProvinceChanged));
    }
    // A profile that came before the list is preselected now.
    if (_provinceId > 0 && _province) {
        const int index = _province->GetProvinceIndex(_provinceId);
        if (index >= 0) dropdown->SetValue(index + 1);
    }
}

void ProfilePanel::OnProvinceChanged(int index) {
    if (index <= 0 || !_province || index > static_cast<int>(_province->rajaongkir.results.size())) return;
    _isEdit = true;
    const auto& entry = _province->rajaongkir.results[static_cast<std::size_t>(index - 1)];
    _provinceId = entry.province_id;
    _provinceName = entry.province;
    auto* courier = CourierManager::Instance();
    if (!courier) return;
    engine::Ref<ProfilePanel> self(this);
    courier->GetCity(std::to_string(_provinceId), [self, asked = _provinceId](const std::shared_ptr<::City>& cities) {
        auto* panel = self.Get();
        auto* dropdown = panel ? panel->CityDropdown.Get() : nullptr;
        // The cities of a province chosen before the current one are not shown.
        if (!dropdown || asked != panel->_provinceId) return;
        panel->_city = cities;
        dropdown->ClearOptions();
        dropdown->AddOption("-");
        dropdown->SetValue(0);
        if (cities)
            for (const auto& city : cities->rajaongkir.results) dropdown->AddOption(city.type + " " + city.city_name);
        const int found = panel->_cityId > 0 && cities ? cities->GetCityIndex(panel->_cityId) : -1;
        if (found >= 0) {
            dropdown->SetValue(found + 1);
        } else {
            // The city chosen before is not in this province, nor its subdistrict.
            panel->_cityId = 0;
            panel->ClearSubdistricts();
        }
        dropdown->RefreshShownValue();
    });
}

void ProfilePanel::OnCityChanged(int index) {
    if (index <= 0 || !_city || index > static_cast<int>(_city->rajaongkir.results.size())) return;
    _isEdit = true;
    const auto& entry = _city->rajaongkir.results[static_cast<std::size_t>(index - 1)];
    _cityId = entry.city_id;
    _cityName = entry.type + " " + entry.city_name;
    _postalCode = entry.postal_code;
    auto* courier = CourierManager::Instance();
    if (!courier) return;
    engine::Ref<ProfilePanel> self(this);
    courier->GetSubdistrict(std::to_string(_cityId), [self, asked = _cityId](const std::shared_ptr<::Subdistrict>& subdistricts) {
        auto* panel = self.Get();
        auto* dropdown = panel ? panel->SubdistrictDropdown.Get() : nullptr;
        if (!dropdown || asked != panel->_cityId) return;
        panel->_subdistrict = subdistricts;
        dropdown->ClearOptions();
        dropdown->AddOption("-");
        dropdown->SetValue(0);
        if (subdistricts)
            for (const auto& subdistrict : subdistricts->rajaongkir.results) dropdown->AddOption(subdistrict.subdistrict_name);
        const int found = panel->_subdistrictId > 0 && subdistricts ? subdistricts->GetSubdistrictIndex(panel->_subdistrictId) : -1;
        if (found >= 0) dropdown->SetValue(found + 1);
        else panel->_subdistrictId = 0;
        dropdown->RefreshShownValue();
    });
}

void ProfilePanel::ClearSubdistricts() {
    _subdistrictId = 0;
    _subdistrict = nullptr;
    if (auto* dropdown = SubdistrictDropdown.Get()) {
        dropdown->ClearOptions();
        dropdown->AddOption("-");
        dropdown->SetValue(0);
        dropdown->RefreshShownValue();
    }
}

void ProfilePanel::OnSubdistrictChanged(int index) {
    if (index <= 0 || !_subdistrict || index > static_cast<int>(_subdistrict->rajaongkir.results.size())) return;
    _isEdit = true;
    const auto& entry = _subdistrict->rajaongkir.results[static_cast<std::size_t>(index - 1)];
    _subdistrictId = entry.subdistrict_id;
    _subdistrictName = entry.subdistrict_name;
}

void ProfilePanel::OnProfileDataUpdated(const std::shared_ptr<ProfileData>& profile) {
    if (!profile) return;
    if (auto* input = UsernameInputField.Get()) input->SetText(profile->Username());
    if (auto* input = EmailInputField.Get()) input->SetText(profile->Email());
    if (auto* input = PhoneInputField.Get()) input->SetText(profile->PhoneNumber());
    if (auto* input = AddressInputField.Get()) input->SetText(profile->Address());
    if (auto* gender = GenderDropDown.Get()) gender->SetValue(static_cast<int>(profile->Gender()));
    _provinceId = profile->ProvinceId;
    _cityId = profile->CityId;
    _subdistrictId = profile->SubdistrictId;
    if (_provinceId > 0 && _province && ProvinceDropdown) {
        const int index = _province->GetProvinceIndex(_provinceId);
        if (index >= 0) ProvinceDropdown->SetValue(index + 1);
    }
    ShowVerified();
    if (profile->ProfilePictureUrl() != ProfilePictureUrl) {
        ProfilePictureUrl = profile->ProfilePictureUrl();
        FetchPicture();
    }
}

void ProfilePanel::FetchPicture() {
    if (ProfilePictureUrl.empty()) return;
    GuiManager::Instance()->GetPictureFromUrl(
        ProfilePictureUrl,
        [self = engine::Ref<ProfilePanel>(this)](std::shared_ptr<engine::Texture> texture, const std::vector<std::uint8_t>& data) {
            if (auto* panel = self.Get()) panel->OnPictureRetrieved(texture, data);
        });
}

void ProfilePanel::ShowVerified() {
    auto* accounts = Accounts();
    const bool verified = accounts && accounts->User && accounts->User->IsEmailVerified;
    if (auto* text = VerifiedText.Get()) {
        text->SetText(verified ? kVerified : kNotVerified);
        text->SetColor(verified ? engine::Color{1, 1, 1, 1} : engine::Color{1, 1, 1, 0.5f});
    }
    if (auto* verify = VerifyButton.Get()) verify->SetInteractable(!verified && !_verifySent);
}

void ProfilePanel::UploadProfilePicture() {
    auto* files = FileBrowserManager::Instance();
    auto* picker = files ? files->FileBrowser.Get() : nullptr;
    if (!picker) return;
    const std::string start = platform::SettingsStore::Default().GetString(kCurrentPathKey);
    picker->SetupFileBrowser(platform::FileBrowserViewMode::Portrait, start);
    picker->OpenFilePanel("jpg", OnPanel(this, &ProfilePanel::OnFileSelected));
}

void ProfilePanel::OnFileSelected(const std::string& path) {
    GuiManager::ShowBusyPanel(true);
    if (path.empty()) {
        GuiManager::ShowBusyPanel(false);
    } else if (auto* storage = FirebaseStorageManager::Instance()) {
        storage->UploadFile(kPictureFileName, path, OnPanel(this, &ProfilePanel::OnUploadCompleted));
    } else {
        GuiManager::ShowBusyPanel(false);
    }
    platform::SettingsStore::Default().SetString(kCurrentPathKey, path);
}

void ProfilePanel::OnUploadCompleted(const engine::Task<firebase::storage::StorageMetadata>& task) {
    if (!task.IsCompletedSuccessfully()) {
        UploadFailed(task.IsFaulted() ? task.Exception()->Flatten().at(0).Message : std::string("Cancelled"));
        return;
    }
    auto* storage = FirebaseStorageManager::Instance();
    if (!storage) {
        GuiManager::ShowBusyPanel(false);
        return;
    }
    engine::Ref<ProfilePanel> self(this);
    storage->GetUrl(
        task.Result().Path(),
        [self](const std::string& address) {
            auto* accounts = Accounts();
            auto profile = accounts ? accounts->ProfileData : nullptr;
            if (!profile) {
                GuiManager::ShowBusyPanel(false);
                return;
            }
            // A picture stored over the last one keeps its address, so the
            // record does not change and no notification fetches it: fetch it here.
            const bool sameAddress = address == profile->ProfilePictureUrl();
            profile->UpdateData(ProfileUpdate{.ProfilePictureUrl = address}, [self, sameAddress](bool) {
                GuiManager::ShowBusyPanel(false);
                if (auto* panel = self.Get(); panel && sameAddress) panel->FetchPicture();
            }, false);
        },
        [self](const std::string& why) {
            if (auto* panel = self.Get()) panel->UploadFailed(why);
        });
}

void ProfilePanel::UploadFailed(const std::string& message) {
    GuiManager::ShowBusyPanel(false);
    ShowNativeMessage("Profile Picture", "The picture was not uploaded: " + message, "Ok");
}

void ProfilePanel::OnPictureRetrieved(const std::shared_ptr<engine::Texture>& texture, const std::vector<std::uint8_t>&) {
    // A picture that could not be fetched leaves the one shown.
    if (!texture || texture == engine::PlaceholderTexture()) return;
    if (auto* image = ProfilePictureImage.Get()) {
        image->SetSprite(texture);
        image->SetNativeSize();
    }
    if (auto* aspect = ProfilePictureAspect.Get()) aspect->SetAspectRatio(texture->AspectRatio());
}

void ProfilePanel::ResetPassword() {
    if (auto* accounts = Accounts()) accounts->ResetPassword(OnPanel(this, &ProfilePanel::OnResetPasswordCompleted));
}

void ProfilePanel::OnResetPasswordCompleted(const engine::Task<>& result) {
    if (!result.IsCompletedSuccessfully()) return;
    if (auto* reset = ResetButton.Get()) {
        reset->SetInteractable(false);
        if (auto* label = reset->GetObject()->GetComponentInChildren<engine::Text>()) label->SetText("Check Your Email");
    }
    ShowNativeMessage("Reset Password", "Check your email", "Ok");
}

void ProfilePanel::SendVerifyEmail() {
    if (auto* accounts = Accounts()) accounts->SendVerifyEmail();
    _verifySent = true;
    if (auto* verify = VerifyButton.Get()) verify->SetInteractable(false);
    ShowNativeMessage("Verify Email", "Check your email", "Ok");
}

#pragma once
// The signed-in customer's profile: name, e-mail address (shown, never
// edited), phone, street address, gender, the delivery region (province,
// city and subdistrict as the courier-cost service names them) and the
// picture; whether the address is verified, a verification e-mail and a
// password-reset e-mail.
//
// Two modes: viewing (inputs locked, the edit button active) and editing
// (inputs open, the save button active). Every processed load or change of
// the profile refills the screen. _isEdit says whether an input or a region
// choice changed since the last save, also when the screen filled them from
// the profile itself; a save press without it only leaves editing.
//
// The region lists come from the courier-cost service: the provinces once,
// the cities of the province chosen, the subdistricts of the city chosen,
// each preselected with the profile's stored choice when it is in the list.
// The city and subdistrict lists are asked for behind the busy overlay; a
// save while the province list is still arriving keeps the stored region,
// since the chosen ids are the profile's until the customer chooses. A
// region chosen in part (a province without its city or subdistrict) is not
// saved: the customer is asked to finish it.
//
// Showing the screen reads the account again, so an address verified
// through the mailed link since reads "VERIFIED" at once; a province list
// that did not come is asked for again then too.

#include <memory>
#include <string>

#include "app/Panels/BasePanel.h"
#include "app/Records/City.h"
#include "app/Records/Province.h"
#include "app/Records/Subdistrict.h"
#include "engine/assets/Texture.h"
#include "engine/core/Ref.h"
#include "engine/tasks/Task.h"
#include "firebase/storage/StorageClient.h"

class ProfileData;
namespace engine {
class AspectRatioFitter;
class Button;
class Dropdown;
class Image;
class InputField;
class Text;
} // namespace engine

class ProfilePanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(ProfilePanel)

    static constexpr const char* kVerified = "VERIFIED";
    static constexpr const char* kNotVerified = "NOT VERIFIED";
    static constexpr const char* kPictureFileName = "profile_picture.png";
    static constexpr const char* kCurrentPathKey = "Current Path";
    static constexpr const char* kRegionIncomplete = "Choose the city and the subdistrict of the delivery region";

    // --- fields, in declaration order ---
    engine::Ref<engine::InputField> UsernameInputField;
    engine::Ref<engine::InputField> EmailInputField;
    engine::Ref<engine::InputField> PhoneInputField;
    engine::Ref<engine::InputField> AddressInputField;
    engine::Ref<engine::Dropdown> GenderDropDown; // 0, 1, 2: Male, Female, None
    engine::Ref<engine::Dropdown> ProvinceDropdown;
    engine::Ref<engine::Dropdown> CityDropdown;
    engine::Ref<engine::Dropdown> SubdistrictDropdown;
    engine::Ref<engine::Image> ProfilePictureImage;
    engine::Ref<engine::AspectRatioFitter> ProfilePictureAspect;
    std::string ProfilePictureUrl;
    engine::Ref<engine::Button> EditButton, SaveButton, ResetButton, VerifyButton;
    engine::Ref<engine::Text> VerifiedText;

    void Initialize() override;
    // Shown: the top bar reads "PROFILE" and the account is read again.
    void SetActive(bool value) override;

    void EditProfile();
    void SetInputField(bool value);
    void SaveProfile();
    void OnSaveCompleted(bool success);
    void OnValueChanged(const std::string& text);
    void OnProvinceChanged(int index);
    void OnCityChanged(int index);
    void OnSubdistrictChanged(int index);
    void OnProfileDataUpdated(const std::shared_ptr<ProfileData>& profile);

    void UploadProfilePicture();
    void OnFileSelected(const std::string& path);
    void OnUploadCompleted(const engine::Task<firebase::storage::StorageMetadata>& task);
    void OnPictureRetrieved(const std::shared_ptr<engine::Texture>& texture, const std::vector<std::uint8_t>& data);

    void ResetPassword();
    void OnResetPasswordCompleted(const engine::Task<>& result);
    void SendVerifyEmail();

    // --- for tests ---
    bool IsEdit() const { return _isEdit; }
    int ChosenProvinceId() const { return _provinceId; }
    int ChosenCityId() const { return _cityId; }
    int ChosenSubdistrictId() const { return _subdistrictId; }

private:
    void AskForProvinces();
    void OnProvincesArrived(const std::shared_ptr<::Province>& provinces);
    // "VERIFIED" or "NOT VERIFIED" and the verify button, from the signed-in account.
    void ShowVerified();
    // Downloads the picture at ProfilePictureUrl, if any, into the image.
    void FetchPicture();
    // The subdistrict drop-down back to "-" alone, nothing chosen.
    void ClearSubdistricts();
    void UploadFailed(const std::string& message);

    bool _isEdit = false;
    // Once used, the verification button stays off for the run.
    bool _verifySent = false;
    std::shared_ptr<::Province> _province;
    std::shared_ptr<::City> _city;
    std::shared_ptr<::Subdistrict> _subdistrict;
    int _provinceId = 0;
    int _cityId = 0;
    int _subdistrictId = 0;
    std::string _provinceName;
    std::string _cityName;
    std::string _postalCode;
    std::string _subdistrictName;
    bool _provinceListening = false;
};

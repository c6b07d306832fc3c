// The profile screen between the two bars: a header with
// the picture (tap it to change it), whether the address is verified, the
// verification and password-reset buttons; then the customer's details,
// gender and delivery region in rows of captioned fields; edit and save at
// the foot. On a window lower than that the screen scrolls.

#include <string>
#include <vector>

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Panels/ProfilePanel.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"

namespace {

constexpr float kInset = 20;
constexpr float kHeaderTop = 12;
constexpr float kPicture = 96;
constexpr float kCaption = 18;
constexpr float kField = 40;
constexpr float kGap = 8;
constexpr float kRow = kCaption + kField + kGap;
constexpr float kFoot = 44;

void LookLikeAField(engine::Object& field) {
    const auto& theme = Theme::Current();
    if (auto* background = field.GetComponent<engine::Image>()) {
        background->SetColor(theme.Color("Surface"));
        background->SetCornerRadius(theme.Size("ButtonRadius", 10));
    }
}

// Lays the captioned fields out in rows under the header; a row holds one
// field across or two side by side.
class Form {
public:
    Form(engine::Object& panel, float top) : _panel(panel), _y(top) {}

    engine::InputField* Input(const std::string& caption, std::string name, engine::ContentType type, float from = 0, float to = 1) {
        auto* slot = Slot(caption, from, to);
        auto* input = engine::ui::Input(*slot, std::move(name), caption, type);
        engine::ui::Place(*input->GetObject()).Stretch(0, kCaption, 0, 0);
        LookLikeAField(*input->GetObject());
        const auto& theme = Theme::Current();
        input->Placeholder()->SetColor(theme.Color("Placeholder"));
        input->TextComponent()->SetColor(theme.Color("Text"));
        return input;
    }
    engine::Dropdown* Dropdown(const std::string& caption, std::string name, const std::vector<std::string>& options,
                               float from = 0, float to = 1) {
        auto* slot = Slot(caption, from, to);
        auto* dropdown = engine::ui::Dropdown(*slot, std::move(name));
        engine::ui::Place(*dropdown->GetObject()).Stretch(0, kCaption, 0, 0);
        LookLikeAField(*dropdown->GetObject());
        kit::StyleDropdownList(*dropdown);
        dropdown->AddOptions(options);
        dropdown->SetValueWithoutNotify(0);
        dropdown->RefreshShownValue();
        return dropdown;
    }
    void NextRow() { _y += kRow; }
    // Where the current row ends.
    float Bottom() const { return _y + kCaption + kField; }

private:
    // The place of one field and its caption; two of a row meet with a gap between them.
    engine::Object* Slot(const std::string& caption, float from, float to) {
        const float left = from > 0 ? kGap / 2 : kInset;
        const float right = to < 1 ? -kGap / 2 : -kInset;
        auto* slot = kit::Box(_panel, caption + " Field", {from, 0}, {to, 0}, {left, _y}, {right, _y + kCaption + kField});
        auto* label = kit::Label(*slot, caption + " Caption", caption, 12, "MutedText", engine::HorizontalAlign::Left);
        engine::ui::Place(*label->GetObject()).Top(kCaption);
        return slot;
    }

    engine::Object& _panel;
    float _y;
};

} // namespace

engine::Object* BuildProfilePanel(engine::Object& parent) {
    const auto& theme = Theme::Current();
    auto* root = kit::Stretch(parent, "ProfilePanel");
    kit::Fill(*root, "Background");
    auto* panel = root->AddComponent<ProfilePanel>();
    engine::Ref<ProfilePanel> self(panel);
    auto bind = [self](void (ProfilePanel::*operation)()) {
        return [self, operation] {
            if (auto* p = self.Get()) (p->*operation)();
        };
    };
    // The area scrolls when the window is lower than the fields and the foot.
    auto* area = kit::Box(*root, "ProfileArea", {0, 0}, {1, 1}, {0, theme.Size("TopBarHeight", 56)},
                          {0, -theme.Size("BottomBarHeight", 64)});
    engine::ui::MaxWidth(*area, theme.Size("FormMaxWidth", 440) * 2);
    engine::ui::ScrollItself(*area);

    // The picture, kept in its proportions inside a square; a tap changes it.
    auto* square = kit::At(*area, "ChangePictureButton", kInset, kHeaderTop, kPicture, kPicture);
    auto* frame = kit::Fill(*square, "Line", theme.Size("ButtonRadius", 10));
    auto* change = square->AddComponent<engine::Button>();
    change->SetTargetGraphic(frame);
    change->OnClick.AddListener(bind(&ProfilePanel::UploadProfilePicture));
    auto* pictureObject = kit::Stretch(*square, "ProfilePictureImage");
    auto* picture = pictureObject->AddComponent<engine::Image>();
    picture->SetSprite(engine::PlaceholderTexture());
    picture->RaycastTarget = false;
    auto* aspect = engine::ui::Aspect(*pictureObject, engine::AspectRatioFitter::AspectMode::FitInParent, 1);
    auto* strip = kit::Box(*square, "ChangeStrip", {0, 1}, {1, 1}, {0, -22}, {0, 0});
    kit::Fill(*strip, "Primary")->RaycastTarget = false;
    kit::Label(*strip, "Text", "Change", 12, "OnPrimary");

    // Beside it: whether the address is verified, and the two account e-mails.
    const float side = kInset + kPicture + 12;
    auto* account = kit::Box(*area, "AccountBox", {0, 0}, {1, 0}, {side, kHeaderTop}, {-kInset, kHeaderTop + kPicture});
    kit::Fill(*account, "Primary", theme.Size("ButtonRadius", 10));
    auto* verified = kit::Label(*account, "VerifiedText", ProfilePanel::kNotVerified, 15, "OnPrimary", engine::HorizontalAlign::Center, true);
    engine::ui::Place(*verified->GetObject()).Top(28, 2);
    verified->SetColor({1, 1, 1, 0.5f});
    auto* verify = kit::TextButton(*account, "VerifyButton", "Send verification", "Accent", "OnPrimary");
    engine::ui::Place(*verify->GetObject()).Top(30, 30).Inset(8, 8);
    verify->OnClick.AddListener(bind(&ProfilePanel::SendVerifyEmail));
    auto* reset = kit::TextButton(*account, "ResetButton", "Reset Password", "Surface", "Error");
    engine::ui::Place(*reset->GetObject()).Top(30, 62).Inset(8, 8);
    reset->OnClick.AddListener(bind(&ProfilePanel::ResetPassword));

    Form form(*area, kHeaderTop + kPicture + 12);
    auto* name = form.Input("Name", "UsernameInputField", engine::ContentType::Name);
    form.NextRow();
    auto* email = form.Input("Email", "EmailInputField", engine::ContentType::EmailAddress);
    email->SetInteractable(false); // shown, never edited
    form.NextRow();
    auto* phone = form.Input("Phone", "PhoneInputField", engine::ContentType::Standard, 0, 0.55f);
    auto* gender = form.Dropdown("Gender", "GenderDropDown", {"Male", "Female", "None"}, 0.55f, 1);
    form.NextRow();
    auto* address = form.Input("Address", "AddressInputField", engine::ContentType::Standard);
    form.NextRow();
    auto* province = form.Dropdown("Province", "ProvinceDropdown", {"-"});
    form.NextRow();
    auto* city = form.Dropdown("City", "CityDropdown", {"-"});
    form.NextRow();
    auto* subdistrict = form.Dropdown("Subdistrict", "SubdistrictDropdown", {"-"});
    engine::ui::Element(*area, -1, form.Bottom() + 2 * kGap + kFoot + 10);

    // Edit and save at the foot of the screen.
    auto* foot = kit::Box(*area, "EditSaveRow", {0, 1}, {1, 1}, {kInset, -kFoot - 10}, {-kInset, -10});
    auto* edit = kit::TextButton(*foot, "EditButton", "Edit", "Surface", "Primary");
    edit->GetObject()->Rect().SetAnchors({0, 0}, {0.5f, 1});
    edit->GetObject()->Rect().SetOffsets({0, 0}, {-kGap / 2, 0});
    auto* save = kit::TextButton(*foot, "SaveButton", "Save", "Primary", "OnPrimary");
    save->GetObject()->Rect().SetAnchors({0.5f, 0}, {1, 1});
    save->GetObject()->Rect().SetOffsets({kGap / 2, 0}, {0, 0});

    panel->UsernameInputField = name;
    panel->EmailInputField = email;
    panel->PhoneInputField = phone;
    panel->AddressInputField = address;
    panel->GenderDropDown = gender;
    panel->ProvinceDropdown = province;
    panel->CityDropdown = city;
    panel->SubdistrictDropdown = subdistrict;
    panel->ProfilePictureImage = picture;
    panel->ProfilePictureAspect = aspect;
    panel->EditButton = edit;
    panel->SaveButton = save;
    panel->ResetButton = reset;
    panel->VerifyButton = verify;
    panel->VerifiedText = verified;
    return root;
}

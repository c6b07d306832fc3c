/*
 * Builds the cart rows, moves between the checkout steps and places the order. Refresh redraws the
 * rows from the customer's cart and asks for the provinces; the answer sets off the chain of
 * region and courier handlers, which leave the destination in _subdistrictId and the price in
 * _courierCost for AddToOrder and the order button. The requests share one scheme: a request takes
 * the next number of its counter, and its answer is used only while that number is still the
 * current one.
 */
#include "app/Panels/CartPanel.h"

#include <utility>

#include "app/Items/CartItem.h"
#include "app/Items/CheckoutTabs.h"
#include "app/Managers/CourierManager.h"
#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Bases/NativeMessage.h"
#include "app/Panels/BottomPanel.h"
#include "app/Panels/ShopItemDetailPanel.h"
#include "app/Panels/TopPanel.h"
#include "app/Utilities/CheckoutText.h"
#include "app/Utilities/Utility.h"
#include "engine/input/EventSystem.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/ScrollRect.h"
#include "engine/widgets/Templates.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "platform/host/Browser.h"
#include "platform/host/ChoiceDialog.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

constexpr const char* kOrderTitle = "Order Berhasil";
constexpr const char* kOrderText =
    "Order telah berhasil dilakukan, anda dapat mengirim pesan agar pesanan cepat diproses oleh kami. \n"
    "Terima Kasih, \nBRV";

std::shared_ptr<ProfileData> Profile() {
    auto* auth = FirebaseAuthenticationManager::Instance();
    return auth ? auth->ProfileData : nullptr;
}

std::shared_ptr<Cart> UserCart() { return FirebaseDatabaseManager::CartItemDatabase().UserCart; }

// Gives an empty string for a missing drop-down or a position outside its options, so callers need
// no check of their own.
std::string SelectedText(const engine::Dropdown* dropdown) {
    if (!dropdown) return "";
    const auto& options = dropdown->Options();
    const int value = dropdown->Value();
    return value >= 0 && value < static_cast<int>(options.size()) ? options[static_cast<std::size_t>(value)].Text : "";
}

void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
    if (auto* t = text.Get()) t->SetText(value);
}

} // namespace

void CartPanel::Initialize() {
    _cartItemTemplate = GuiManager::Instance()->GetTemplate("CartItem");
    if (!_cartItemTemplate) engine::Debug::LogError("[CartPanel] No template of the name CartItem is configured");
    if (auto* d = SubdistrictDropdown.Get()) d->OnValueChanged.AddListener(this, [this](int i) { OnSubdistrictChanged(i); });
    if (auto* d = CityDropdown.Get()) d->OnValueChanged.AddListener(this, [this](int i) { OnCityChanged(i); });
    if (auto* d = ProvinceDropdown.Get()) d->OnValueChanged.AddListener(this, [this](int i) { OnProvinceChanged(i); });
    if (auto* d = CarrierServiceDropDown.Get()) d->OnValueChanged.AddListener(this, [this](int i) { OnCarrierServiceChanged(i); });
    // Every save of the cart (a row deleted, the cart emptied by an order) redraws the rows.
    FirebaseDatabaseManager::CartItemDatabase().OnUserCartChanged.AddListener(this, [this] {
        // A hidden panel can skip this, because SetActive(true) refreshes it on opening.
        if (IsVisible()) Refresh();
    });
    BasePanel::Initialize();
}

void CartPanel::SetActive(bool value) {
    if (value) {
        if (auto* top = GuiManager::Instance()->GetPanel<TopPanel>()) top->SetCurrentStateText("CART");
        // Has to come before OnCarrierMethodChanged below, which asks for no price while
        // CartItemList is empty and sends the _weight worked out here.
        Refresh();
        if (auto* carrier = CarrierMethodDropdown.Get()) {
            // The position is set silently and the handler then called by hand, so it runs once
            // even if the drop-down already stood on 0.
            carrier->SetValueWithoutNotify(0);
            carrier->RefreshShownValue();
        }
        OnCarrierMethodChanged(0);
    }
    BasePanel::SetActive(value);
    // Done on hiding as well as on showing. A hide through here thus leaves the toggle on, which
    // is what the OnCarrierMethodChanged call above reads at the next opening.
    if (auto* toggle = UseProfileAddress.Get()) toggle->SetIsOn(true);
    ShowManualAddress(false);
}

void CartPanel::OnDisable() {
    // Answers still on their way belong to a screen the customer has left:
    // the next opening asks afresh, and they must neither fill the hidden
    // drop-downs nor ask on and raise the busy overlay over another screen.
    ++_provinceAsked;
    ++_cityAsked;
    ++_subdistrictAsked;
    ++_costAsked;
}

void CartPanel::Update() {
    // A cart line opened for editing lies over this screen and takes the back
    // key itself, whether it ran before this in the frame or runs after.
    auto* detail = GuiManager::Instance()->GetPanel<ShopItemDetailPanel>();
    const bool detailOpen = detail && detail->IsVisible();
    // Runs ahead of the key test so that _detailOpen stays current on frames without a key press.
    // If the detail has closed itself earlier in this frame, detailOpen is false but detailWasOpen
    // is still true, and the key is not used a second time here.
    const bool detailWasOpen = std::exchange(_detailOpen, detailOpen);
    if (!engine::EventSystem::Of(GetScene()).BackKeyUp() || detailOpen || detailWasOpen) return;
    // Back walks through the steps first: from step 2 to 1, then to 0, and from there to the home
    // screen.
    if (TabPanel.Index() > 0) PreviousTab();
    else GuiManager::Instance()->ShowPanelOnly("Home Panel", true, nullptr);
}

void CartPanel::NextTab() {
    TabPanel.Next();
    RefreshScrollView();
}

void CartPanel::PreviousTab() {
    TabPanel.Previous();
    RefreshScrollView();
}

void CartPanel::RefreshScrollView() {
    if (auto* scroll = ScrollView.Get()) scroll->SetVerticalNormalizedPosition(0);
}

void CartPanel::Refresh() {
    // The rows are rebuilt from nothing; a Ref whose row is already gone is passed over.
    for (auto& ref : CartItemList)
        if (auto* row = ref.Get()) engine::Destroy(row->GetObject());
    CartItemList.clear();

    auto cart = UserCart();
    auto profile = Profile();
    int pieces = 0;
    if (cart) {
        for (const auto& line : cart->ItemDataList) {
            // A line without item data gets no row and adds nothing to the weight.
            if (!line || !line->Data()) continue;
            // Counted before the template check, so the weight is right even when no row can be
            // built.
            pieces += line->TotalPieces();
            if (!_cartItemTemplate || !ContentParent) continue;
            engine::Object* object = _cartItemTemplate->Build(*ContentParent);
            auto* row = object ? object->GetComponent<CartItem>() : nullptr;
            if (!row) continue;
            row->SetItem(line);
            CartItemList.emplace_back(row);
        }
    }
    if (auto* input = AddressInputField.Get()) input->SetText(profile ? profile->Address() : std::string());
    // Kept for the courier price request, which sends this weight and not the text of the label.
    _weight = CheckoutText::WeightKilograms(pieces);
    SetText(WeightValueText, CheckoutText::WeightLine(pieces));

    // If one Refresh takes number 3 and another takes 4 before the answer is in, the first answer
    // finds 4 in _provinceAsked and is dropped, so the regions are filled from the latest request.
    const std::uint64_t asked = ++_provinceAsked;
    if (auto* courier = CourierManager::Instance())
        courier->GetProvince([self = engine::Ref<CartPanel>(this), asked, profile](const std::shared_ptr<Province>& province) {
            if (auto* panel = self.Get(); panel && asked == panel->_provinceAsked) panel->OnGetProvince(province, profile);
        });
    SetText(ItemTotalPriceText, Utility::ToCurrencyFormat(cart ? cart->TotalPrice() : 0));
    TabPanel.Reset();
}

void CartPanel::OnPaymentMethodChanged(int index) {
    // The picture and the account text are independent: without an image or a caption sprite the
    // account is still updated.
    if (auto* image = PaymentMethodImage.Get()) {
        auto* dropdown = PaymentMethodDropdown.Get();
        auto* caption = dropdown ? dropdown->CaptionImage() : nullptr;
        if (caption && caption->GetSprite())
            if (auto* fitter = image->GetObject()->GetComponent<engine::AspectRatioFitter>())
                fitter->SetAspectRatio(caption->GetSprite()->AspectRatio());
    }
    SetText(PaymentMethodInfoText, index == 0 ? FirstBankAccount.Text() : OtherBankAccount.Text());
}

// Raises the busy overlay and disables the button before anything is sent, so that a second tap
// cannot place the same order again while the first is being saved.
void CartPanel::AddToOrder() {
    GuiManager::ShowBusyPanel(true);
    if (auto* order = OrderButton.Get()) order->SetInteractable(false);
    auto profile = Profile();
    std::string address, province, city, subdistrict;
    // The profile's address needs both the toggle on and a loaded profile; otherwise the typed
    // address and the chosen regions are sent.
    if (UseProfileAddress && UseProfileAddress->IsOn() && profile) {
        address = profile->Address();
        province = profile->ProvinceName;
        city = profile->CityName;
        subdistrict = profile->SubdistrictName;
    } else {
        address = AddressInputField ? AddressInputField->GetText() : std::string();
        province = SelectedText(ProvinceDropdown.Get());
        city = SelectedText(CityDropdown.Get());
        subdistrict = SelectedText(SubdistrictDropdown.Get());
    }
    const std::string payment = SelectedText(PaymentMethodDropdown.Get());
    const std::string carrier = SelectedText(CarrierMethodDropdown.Get());
    engine::Ref<CartPanel> self(this);
    // _courierCost is the amount last shown by CalculateTotal, which is 0 for the no-cost courier
    // and for pick-up.
    FirebaseDatabaseManager::OrderDatabase().AddData(payment, carrier, _courierCost, address, province, city, subdistrict, [self] {
        auto* panel = self.Get();
        if (!panel) return;
        ShowNativeMessage(kOrderTitle, kOrderText, "Ok", [self] {
            if (auto* p = self.Get()) p->AskRating();
        });
        panel->Refresh();
        if (auto* bottom = GuiManager::Instance()->GetPanel<BottomPanel>()) bottom->RefreshCart();
        // The order is placed, so the amounts go back to zero and the button stays disabled until
        // CheckOrderButton finds a complete order again.
        SetText(panel->TotalPriceValueText, "Rp0");
        SetText(panel->ItemTotalPriceText, "Rp0");
        SetText(panel->CarrierETAValueText, "-");
        if (auto* order = panel->OrderButton.Get()) order->SetInteractable(false);
        GuiManager::ShowBusyPanel(false);
    });
}

void CartPanel::AskRating() {
    auto profile = Profile();
    // A customer who has rated or declined is not asked again.
    if (!profile || profile->Rating != RatingEnum::NotRated) return;
    // Copied so that the dialog's answer needs neither this panel nor its StoreLink and can arrive
    // after the panel is gone.
    const std::string link = StoreLink;
    platform::ChoiceDialog::Show({"Suka Berbelanja di BRV?", "Berikan Kami Rating", {"Rate app", "Later", "No, thanks"},
                                  [profile, link](int answer) {
                                      // The answer is the position in the list of choices: 0 opens
                                      // the store page and saves the rating, 2 marks it declined.
                                      // 1, "Later", changes nothing, so the question returns after
                                      // another order.
                                      if (answer == 0) {
                                          platform::Browser::Open(link);
                                          profile->Rating = RatingEnum::Rated;
                                          profile->Save(nullptr, true);
                                      } else if (answer == 2) {
                                          profile->Rating = RatingEnum::Declined;
                                      }
                                  }});
}

void CartPanel::ShowManualAddress(bool show) {
    if (auto* group = ManualAddressGroup.Get()) group->SetActive(show);
}

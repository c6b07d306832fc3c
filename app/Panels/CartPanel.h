#pragma once
// The cart screen and checkout, in three steps of a TabPanel: the cart's
// rows with the weight line and the item total; the delivery address (the
// profile's, or a province, city and subdistrict chosen here), the courier
// and its service with price and estimate; the payment method with the
// bank account to pay to, the totals and the order button.
//
// The courier options are layout data; two positions are special: the
// courier on NoCostCourierPosition delivers at no cost (no service to
// choose), the one on PickUpPosition means the customer picks the parcel up
// at the shop. An order can be placed only with a delivery address (the
// profile's, or a chosen subdistrict) and either a service with a price or
// one of those two. Answers of the courier-cost service that arrive after
// the customer changed the choice they were asked for are dropped.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Items/TabPanel.h"
#include "app/Panels/BasePanel.h"
#include "app/Records/City.h"
#include "app/Records/Cost.h"
#include "app/Records/Province.h"
#include "app/Records/Subdistrict.h"

namespace engine {
class Button;
class Dropdown;
class Image;
class InputField;
class ScrollRect;
class Text;
class Toggle;
struct NamedTemplate;
} // namespace engine
class CartItem;
class CartTab;
class AddressTab;
class ProfileData;

// "No rek: <number>\nA / N <name>".
struct BankAccount {
    std::string Number;
    std::string Name;
    std::string Text() const { return "No rek: " + Number + "\nA / N " + Name; }
};

class CartPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(CartPanel)
    static constexpr int NoCostCourierPosition = 4;
    static constexpr int PickUpPosition = 5;

    ::TabPanel TabPanel;
    engine::Ref<engine::ScrollRect> ScrollView;
    engine::Ref<engine::Object> ContentParent;
    engine::Ref<engine::Text> TotalPriceValueText;
    engine::Ref<engine::Button> OrderButton;
    std::vector<engine::Ref<CartItem>> CartItemList;
    engine::Ref<engine::Image> PaymentMethodImage;
    engine::Ref<engine::Image> CarrierMethodImage;
    engine::Ref<engine::Dropdown> PaymentMethodDropdown;
    engine::Ref<engine::Dropdown> CarrierMethodDropdown;
    engine::Ref<engine::Text> PaymentMethodInfoText;
    engine::Ref<engine::Text> WeightValueText;
    engine::Ref<engine::Text> CarrierCostValueText;
    engine::Ref<engine::Text> CarrierETAValueText;
    engine::Ref<engine::Text> CarrierServiceDescriptionValueText;
    engine::Ref<engine::Text> ItemTotalPriceText;
    engine::Ref<engine::InputField> AddressInputField;
    engine::Ref<engine::Dropdown> ProvinceDropdown;
    engine::Ref<engine::Dropdown> CityDropdown;
    engine::Ref<engine::Dropdown> CarrierServiceDropDown;
    engine::Ref<engine::Dropdown> SubdistrictDropdown;
    engine::Ref<engine::Toggle> UseProfileAddress;
    // The inputs of a typed address, shown only while UseProfileAddress is off.
    engine::Ref<engine::Object> ManualAddressGroup;
    engine::Ref<CartTab> CartStep;
    engine::Ref<AddressTab> AddressStep;
    std::shared_ptr<City> CurrentCity = std::make_shared<City>();
    std::shared_ptr<Subdistrict> CurrentSubdistrict = std::make_shared<Subdistrict>();
    // Settings: the bank account of payment position 0 and of every other one,
    // and the store page the rating question opens.
    BankAccount FirstBankAccount;
    BankAccount OtherBankAccount;
    std::string StoreLink;

    void Initialize() override;
    void SetActive(bool value) override;
    void Update() override;
    void OnDisable() override;

    void NextTab();
    void PreviousTab();
    void RefreshScrollView();
    void Refresh();
    void OnPaymentMethodChanged(int index);
    void AddToOrder();

    // --- the address and courier section ---
    void OnProvinceChanged(int index);
    void OnCityChanged(int index);
    void OnSubdistrictChanged(int index);
    void OnAddressChanged(bool value);
    void OnCarrierMethodChanged(int index);
    void OnCarrierServiceChanged(int index);
    void CalculateCost();
    void CalculateTotal(int carrierCost);
    void CheckOrderButton();

    int Weight() const { return _weight; }
    int CourierCost() const { return _courierCost; }
    int CityId() const { return _cityId; }
    int SubdistrictId() const { return _subdistrictId; }

private:
    void OnGetProvince(const std::shared_ptr<Province>& province, const std::shared_ptr<ProfileData>& profile);
    void ShowManualAddress(bool show);
    void AskRating();
    // A new question about a region or an offer makes the answers to the older ones stale.
    std::uint64_t _provinceAsked = 0, _cityAsked = 0, _subdistrictAsked = 0, _costAsked = 0;

    const engine::NamedTemplate* _cartItemTemplate = nullptr;
    bool _detailOpen = false; // the item detail over this screen, as of the last frame
    int _cityId = 0;
    int _subdistrictId = 0;
    int _weight = 0;
    int _courierCost = 0;
    std::shared_ptr<CostResult> _costResult;
};

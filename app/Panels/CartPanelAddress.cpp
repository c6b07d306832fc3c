// The address and courier section of the cart panel: the chained region
// drop-downs preselected from the profile, the courier and its services,
// the price, the estimate and the totals, and when an order may be placed.

#include "app/Items/CheckoutTabs.h"
#include "app/Managers/CourierManager.h"
#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Panels/CartPanel.h"
#include "app/Utilities/CheckoutText.h"
#include "app/Utilities/Utility.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

constexpr const char* kPickUpText = "Melakukan penjemputan di toko kami";

std::shared_ptr<ProfileData> Profile() {
    auto* auth = FirebaseAuthenticationManager::Instance();
    return auth ? auth->ProfileData : nullptr;
}

void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
    if (auto* t = text.Get()) t->SetText(value);
}

// Leaves "-" as the single option, on position 0, without running the handler. Entries added
// afterwards sit one place lower than in their result list: results[0] is on position 1. That is
// why the handlers below subtract 1 and the preselections add 1.
void ResetToDash(engine::Dropdown* dropdown) {
    if (!dropdown) return;
    dropdown->ClearOptions();
    dropdown->AddOption("-");
    dropdown->SetValueWithoutNotify(0);
    dropdown->RefreshShownValue();
}

// Puts a drop-down on a position, running its handler only when that changes it.
void Select(const engine::Ref<engine::Dropdown>& dropdown, int position) {
    if (auto* d = dropdown.Get()) d->SetValue(position);
}

// A missing drop-down counts as position 0, which for regions and services means nothing chosen.
int Position(const engine::Ref<engine::Dropdown>& dropdown) {
    auto* d = dropdown.Get();
    return d ? d->Value() : 0;
}

} // namespace

void CartPanel::OnGetProvince(const std::shared_ptr<Province>& province, const std::shared_ptr<ProfileData>& profile) {
    auto* dropdown = ProvinceDropdown.Get();
    if (!dropdown || !province) return;
    ResetToDash(dropdown);
    for (const auto& entry : province->rajaongkir.results) dropdown->AddOption(entry.province);
    // Starts the chain: the change runs OnProvinceChanged, which fetches the cities, and so on
    // down to the courier price. Since ResetToDash has silently put the list on 0, choosing the
    // same province as last time still counts as a change. An index of 2 becomes position 3.
    if (profile && profile->ProvinceId > 0) dropdown->SetValue(province->GetProvinceIndex(profile->ProvinceId) + 1);
    dropdown->RefreshShownValue();
}

void CartPanel::OnProvinceChanged(int index) {
    // If a service was chosen, this runs OnCarrierServiceChanged, which takes the old courier
    // price out of the total.
    Select(CarrierServiceDropDown, 0);
    if (index <= 0) return;
    auto* courier = CourierManager::Instance();
    if (!courier) return;
    // The position is looked up in the manager's own list, so that list and the drop-down must
    // hold the same provinces in the same order. Position 3 reads results[2].
    const auto& provinces = courier->Province->rajaongkir.results;
    if (index - 1 >= static_cast<int>(provinces.size())) return;
    const int provinceId = provinces[static_cast<std::size_t>(index - 1)].province_id;
    // The lists below this province, and the offers, are asked afresh.
    const std::uint64_t asked = ++_cityAsked;
    // No request goes out for these two yet; raising the numbers makes answers still under way for
    // the earlier province stale.
    ++_subdistrictAsked;
    ++_costAsked;
    courier->GetCity(std::to_string(provinceId), [self = engine::Ref<CartPanel>(this), asked, provinceId](const std::shared_ptr<City>& city) {
        auto* panel = self.Get();
        if (!panel || asked != panel->_cityAsked) return; // a newer province was chosen meanwhile
        // Must be set before the position changes below, because OnCityChanged looks the city up
        // in CurrentCity.
        panel->CurrentCity = city;
        auto* dropdown = panel->CityDropdown.Get();
        if (!dropdown) return;
        ResetToDash(dropdown);
        // Called by hand because ResetToDash is silent: it empties the subdistricts of the former
        // city and checks the order button again.
        panel->OnCityChanged(0);
        for (const auto& entry : city->rajaongkir.results) dropdown->AddOption(entry.type + " " + entry.city_name);
        auto profile = Profile();
        // The profile's city is preselected only in the profile's own province; under another
        // province its id would not belong to this list.
        if (profile && profile->ProvinceId == provinceId && profile->CityId > 0)
            dropdown->SetValue(city->GetCityIndex(profile->CityId) + 1);
        dropdown->RefreshShownValue();
    });
}

void CartPanel::OnCityChanged(int index) {
    Select(CarrierServiceDropDown, 0);
    // Comes before the test of index, so that going back to "-" empties the subdistricts too.
    ResetToDash(SubdistrictDropdown.Get());
    const std::uint64_t asked = ++_subdistrictAsked;
    ++_costAsked;
    CheckOrderButton();
    if (index <= 0) return;
    const auto& cities = CurrentCity->rajaongkir.results;
    if (index - 1 >= static_cast<int>(cities.size())) return;
    _cityId = cities[static_cast<std::size_t>(index - 1)].city_id;
    auto* courier = CourierManager::Instance();
    if (!courier) return;
    courier->GetSubdistrict(std::to_string(_cityId), [self = engine::Ref<CartPanel>(this), asked](const std::shared_ptr<Subdistrict>& subdistrict) {
        auto* panel = self.Get();
        if (!panel || asked != panel->_subdistrictAsked) return; // a newer city was chosen meanwhile
        panel->CurrentSubdistrict = subdistrict;
        auto* dropdown = panel->SubdistrictDropdown.Get();
        if (!dropdown) return;
        // The entries are only appended, since OnCityChanged left a lone "-" when it asked and
        // answers for an older city are dropped.
        for (const auto& entry : subdistrict->rajaongkir.results) dropdown->AddOption(entry.subdistrict_name);
        auto profile = Profile();
        if (profile && profile->SubdistrictId > 0)
            dropdown->SetValue(subdistrict->GetSubdistrictIndex(profile->SubdistrictId) + 1);
        dropdown->RefreshShownValue();
    });
}

void CartPanel::OnSubdistrictChanged(int index) {
    Select(CarrierServiceDropDown, 0);
    ++_costAsked;
    CheckOrderButton();
    if (index <= 0) return;
    const auto& subdistricts = CurrentSubdistrict->rajaongkir.results;
    if (index - 1 >= static_cast<int>(subdistricts.size())) return;
    // The new destination needs new prices, so the courier handler is run again. While the
    // profile's address is in use, that handler puts the profile's ids back in place of this one.
    _subdistrictId = subdistricts[static_cast<std::size_t>(index - 1)].subdistrict_id;
    OnCarrierMethodChanged(Position(CarrierMethodDropdown));
}

// True means the profile's address. Going back to it changes the destination, so the courier is
// priced again; switching to a typed address just shows its fields and checks the button, and the
// price follows once a subdistrict is chosen.
void CartPanel::OnAddressChanged(bool value) {
    ShowManualAddress(!value);
    if (value && ProfileData::Instance()) OnCarrierMethodChanged(Position(CarrierMethodDropdown));
    else CheckOrderButton();
}

// The argument is ignored and the position read from the drop-down, so the method can also be
// called to price the present courier again after the destination or the cart has changed.
void CartPanel::OnCarrierMethodChanged(int /*index*/) {
    auto* carrier = CarrierMethodDropdown.Get();
    if (auto* image = CarrierMethodImage.Get()) {
        auto* caption = carrier ? carrier->CaptionImage() : nullptr;
        if (caption && caption->GetSprite())
            if (auto* fitter = image->GetObject()->GetComponent<engine::AspectRatioFitter>())
                fitter->SetAspectRatio(caption->GetSprite()->AspectRatio());
    }
    if (UseProfileAddress && UseProfileAddress->IsOn())
        if (auto profile = Profile()) {
            // Overwrites what the region lists chose, so the price is asked for the address the
            // order will carry.
            _cityId = profile->CityId;
            _subdistrictId = profile->SubdistrictId;
        }
    const int position = Position(CarrierMethodDropdown);
    std::string text;
    if (carrier && position >= 0 && position < static_cast<int>(carrier->Options().size()))
        text = carrier->Options()[static_cast<std::size_t>(position)].Text;
    const std::string code = CheckoutText::CourierCode(text);

    // What was offered before belongs to the earlier choice.
    const std::uint64_t asked = ++_costAsked;
    // Cleared, like the number raised above, before the early returns: a choice that asks for no
    // price must still drop the old offers and any answer on its way.
    _costResult.reset();
    ResetToDash(CarrierServiceDropDown.Get());
    SetText(CarrierServiceDescriptionValueText, "");
    SetText(CarrierETAValueText, "-");
    CalculateTotal(0);
    // With _costResult empty no service counts as priced, so a courier with a price keeps the
    // button off from here until a service is chosen.
    CheckOrderButton();
    // Without rows there is nothing to send, so no price is asked.
    if (CartItemList.empty()) return;
    if (position == NoCostCourierPosition) {
        CalculateCost();
        return;
    }
    if (position == PickUpPosition) {
        SetText(CarrierServiceDescriptionValueText, kPickUpText);
        SetText(CarrierETAValueText, "0 hari");
        CheckOrderButton();
        return;
    }
    if (_subdistrictId <= 0) return; // no destination to price
    auto* courier = CourierManager::Instance();
    if (!courier) return;
    courier->GetCost(_subdistrictId, _weight, code, [self = engine::Ref<CartPanel>(this), asked](const std::shared_ptr<Cost>& cost) {
        auto* panel = self.Get();
        if (!panel || asked != panel->_costAsked) return; // the courier or the destination changed meanwhile
        auto* services = panel->CarrierServiceDropDown.Get();
        ResetToDash(services);
        for (const auto& result : cost->rajaongkir.results) {
            panel->_costResult = std::make_shared<CostResult>(result);
            if (services)
                for (const auto& service : result.costs) services->AddOption(service.service);
        }
        if (services) services->RefreshShownValue();
        // The list still stands on "-" at this point, so the button waits for the customer to
        // choose a service.
        panel->CheckOrderButton();
    });
}

void CartPanel::OnCarrierServiceChanged(int index) {
    // Pick-up has no services: its text stays whatever the index, and the cost remains the 0 set
    // when the courier was chosen.
    if (Position(CarrierMethodDropdown) == PickUpPosition) {
        SetText(CarrierServiceDescriptionValueText, kPickUpText);
        CheckOrderButton();
        return;
    }
    std::string description;
    // Position 1 is costs[0]. Position 0, or one beyond the offers, leaves the description empty.
    if (index > 0 && _costResult && index - 1 < static_cast<int>(_costResult->costs.size()))
        description = _costResult->costs[static_cast<std::size_t>(index - 1)].description;
    SetText(CarrierServiceDescriptionValueText, description);
    CalculateCost();
}

void CartPanel::CalculateCost() {
    // Starts from no courier cost, so the branches below that find no price leave the total at the
    // items alone.
    CalculateTotal(0);
    const int service = Position(CarrierServiceDropDown);
    if (Position(CarrierMethodDropdown) == NoCostCourierPosition) {
        SetText(CarrierETAValueText, "0 hari");
        ResetToDash(CarrierServiceDropDown.Get());
    } else if (_costResult && service > 0 && service - 1 < static_cast<int>(_costResult->costs.size()) &&
               !_costResult->costs[static_cast<std::size_t>(service - 1)].cost.empty()) {
        // A service may list several prices; the first one is used, here and in CheckOrderButton.
        const auto& price = _costResult->costs[static_cast<std::size_t>(service - 1)].cost.front();
        SetText(CarrierETAValueText, CheckoutText::Estimate(price.etd));
        // With items for 100000 and a price of 18000 the total becomes 118000.
        CalculateTotal(price.value);
    } else {
        SetText(CarrierETAValueText, "0 hari");
    }
    CheckOrderButton();
}

void CartPanel::CalculateTotal(int carrierCost) {
    // Stored as well as shown: AddToOrder sends this value and CheckOrderButton compares it with
    // the chosen service's price.
    _courierCost = carrierCost;
    const auto& cart = FirebaseDatabaseManager::CartItemDatabase().UserCart;
    const int total = carrierCost + (cart ? cart->TotalPrice() : 0);
    SetText(TotalPriceValueText, Utility::ToCurrencyFormat(total));
    SetText(CarrierCostValueText, Utility::ToCurrencyFormat(carrierCost));
}

// Sets the order button from the present state alone, so it can be called after any change. It
// asks for three things: at least one cart row, an address and a way of delivery.
void CartPanel::CheckOrderButton() {
    const bool profileAddress = UseProfileAddress && UseProfileAddress->IsOn();
    bool address = false;
    if (profileAddress) {
        auto profile = Profile();
        address = profile && profile->SubdistrictId > 0;
    } else {
        // Both are needed: _subdistrictId keeps its last value when the list goes back to "-", so
        // the id alone could come from an earlier choice.
        address = Position(SubdistrictDropdown) > 0 && _subdistrictId > 0;
    }
    const int position = Position(CarrierMethodDropdown);
    const int service = Position(CarrierServiceDropDown);
    bool priced = false;
    if (_costResult && service > 0 && service - 1 < static_cast<int>(_costResult->costs.size())) {
        const auto& prices = _costResult->costs[static_cast<std::size_t>(service - 1)].cost;
        // A price of 0 does not count as an offer, and the amount in the total must be this
        // service's own, so an order cannot go out with the cost of another service.
        priced = !prices.empty() && prices.front().value > 0 && _courierCost == prices.front().value;
    }
    const bool delivery = priced || position == NoCostCourierPosition || position == PickUpPosition;
    const bool ready = !CartItemList.empty() && address && delivery;
    if (auto* order = OrderButton.Get()) order->SetInteractable(ready);
    // The address step's next button follows the same condition, so the payment step is not
    // reached through it with an incomplete delivery.
    if (auto* step = AddressStep.Get())
        if (auto* next = step->NextButton.Get()) next->SetInteractable(ready);
}

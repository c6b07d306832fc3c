/*
 * Decides whether the next button can be pressed: for the cart step on activation, for the address
 * step whenever the service index changes.
 */
#include "app/Items/CheckoutTabs.h"

#include "app/Managers/FirebaseDatabaseManager.h"
#include "engine/widgets/Button.h"

void CartTab::Activate() {
    const auto& cart = FirebaseDatabaseManager::CartItemDatabase().UserCart;
    if (auto* next = NextButton.Get()) next->SetInteractable(cart && cart->Count() > 0);
    TabBase::Activate();
}

void AddressTab::OnServiceChanged(int index) {
    if (auto* next = NextButton.Get()) next->SetInteractable(index > 0);
}

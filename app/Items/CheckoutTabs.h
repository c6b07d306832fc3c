#pragma once
// The three steps of the cart screen. The cart step goes on only with a
// cart that holds a line; the address step only with a priced delivery
// (the cart panel decides and sets its next button); the payment step has
// nothing of its own.

#include "app/Items/TabBase.h"

namespace engine {
class Button;
}

class CartTab : public TabBase {
public:
    engine::Ref<engine::Button> NextButton;

    void Activate() override;
};

class AddressTab : public TabBase {
public:
    engine::Ref<engine::Button> NextButton;

    // The service drop-down's handler: a service chosen (index above 0)
    // lets the customer go on; the panel's order check has the last word.
    void OnServiceChanged(int index);
};

class PaymentTab : public TabBase {};

#pragma once
// A payment or courier option as the order detail shows it, set in the
// layout: the option's text (compared with the order's PaymentMethod or
// CarrierMethod), its picture and, for a payment method, the bank account
// text shown under it.

#include <string>

#include "engine/assets/Texture.h"

struct OrderDetailIcon {
    std::string Name;
    engine::Sprite Sprite;
    std::string Info;
};

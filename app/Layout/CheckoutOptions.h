#pragma once
// The payment and courier options of the settings, each with its picture: a
// picture of the sprite list ("Picture"), else a badge in the option's colour
// ("Badge") with an icon ("Icon", else the one given). The cart's choices and
// the order detail's pictures come from the same entries, so an order shows
// the picture its courier was chosen by.

#include <vector>

#include "app/Layout/PanelSettings.h"
#include "engine/widgets/Dropdown.h"

std::vector<engine::DropdownOption> CheckoutOptions(const PanelSettings::Json& section, const char* key, const char* icon);

#pragma once
// The figures and texts of the checkout that follow from plain values: the
// parcel weight (every piece half a kilogram, charged in whole kilograms),
// the weight line, the delivery estimate read from the courier's free text,
// and the courier code of a courier option.

#include <string>
#include <string_view>

namespace CheckoutText {

// The ceiling of pieces × 0.5: 1 piece 1 kg, 3 pieces 2 kg, 4 pieces 2 kg.
int WeightKilograms(int pieces);
// "3 x 0.5Kg = 2kg".
std::string WeightLine(int pieces);
// The estimate as shown, always ending in a unit:
//   "" -> "- hari"; "2-3" -> "2-3 hari"; "2-3 HARI" -> "2-3  hari" (the
//   removed word leaves its blank); "48 JAM" -> "2 hari" (whole days of a
//   whole number of hours, the rest dropped: "12 JAM" -> "0 hari"); hours
//   that are not a whole number ("1-2 JAM") stay hours: "1-2 jam".
std::string Estimate(std::string_view etd);
// The option text in lower case; "j&t" (any case) is asked as "jnt".
std::string CourierCode(std::string_view optionText);

} // namespace CheckoutText

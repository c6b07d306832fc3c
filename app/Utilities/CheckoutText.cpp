/*
 * Turns piece counts and courier data into the short texts and codes of the checkout. The
 * functions keep no state and depend only on their arguments.
 */
#include "app/Utilities/CheckoutText.h"

#include <cctype>

namespace CheckoutText {
namespace {

// The word must not be empty: find would match it at 0 forever and erase nothing.
std::string RemoveEvery(std::string text, std::string_view word) {
    for (std::size_t at; (at = text.find(word)) != std::string::npos;) text.erase(at, word.size());
    return text;
}

std::string Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

bool IsWholeNumber(std::string_view text) {
    // Nine digits at most keep the value within a 32-bit int, so std::stoi in Estimate cannot
    // overflow.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

int WeightKilograms(int pieces) {
    // Half a kilogram a piece, rounded up: 3 pieces give (3 + 1) / 2 = 2.
    return pieces <= 0 ? 0 : (pieces + 1) / 2;
}

std::string WeightLine(int pieces) {
    return std::to_string(pieces) + " x 0.5Kg = " + std::to_string(WeightKilograms(pieces)) + "kg";
}

std::string Estimate(std::string_view etd) {
    std::string text = etd.empty() ? std::string("-") : std::string(etd);
    if (text.find("HARI") != std::string::npos) return RemoveEvery(text, "HARI") + " hari";
    if (text.find("JAM") != std::string::npos) {
        const std::string hours = Trimmed(RemoveEvery(text, "JAM"));
        // Whole hours become days, rounded down: "36 JAM" gives "1 hari", while a range such as
        // "6-12 JAM" stays "6-12 jam".
        if (IsWholeNumber(hours)) return std::to_string(std::stoi(hours) / 24) + " hari";
        return hours + " jam";
    }
    return text + " hari";
}

std::string CourierCode(std::string_view optionText) {
    std::string code(optionText);
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return code == "j&t" ? "jnt" : code;
}

} // namespace CheckoutText

/*
 * Checks and reads the entry for the pieces wanted of one size. Bind connects the field's changes
 * to InputValidate, which corrects the text against the quantity kept by SetData and then raises
 * OnValueChanged. InputValidate and Pieces both parse through Read, so they agree on what a text
 * means.
 */
#include "app/Items/SizeQuantityItem.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"

SizeQuantityItem::Reading SizeQuantityItem::Read(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty() || text == "-") return {0, true, true};
    const bool negative = text.front() == '-';
    std::string_view digits = negative ? text.substr(1) : text;
    // Only digits after an optional minus pass, so "+5", "1.5" and "3 4" are no numbers.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return {0, false, false};
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars leaves value untouched on overflow, so the end of the range is set here.
    // "99999999999" becomes the largest int, which InputValidate then cuts to what is available.
    if (error == std::errc::result_out_of_range)
        value = negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return {value, true, false};
}

void SizeQuantityItem::Bind() {
    auto* field = TotalOrderInputField.Get();
    if (!field) return;
    field->OnValueChanged.AddListener(this, [this](std::string text) { InputValidate(text); });
}

void SizeQuantityItem::SetData(const SizeQuantity& data) {
    // Stored before the entry is reset below, because setting the text runs InputValidate, which
    // compares with this quantity.
    _data = data;
    if (auto* size = SizeValueText.Get()) size->SetText(_data.Size);
    if (auto* quantity = QuantityValueText.Get()) quantity->SetText(_data.Quantity <= 0 ? "Kosong" : std::to_string(_data.Quantity));
    if (auto* field = TotalOrderInputField.Get()) {
        field->SetInteractable(_data.Quantity > 0);
        field->SetText("0");
    }
}

void SizeQuantityItem::InputValidate(const std::string& input) {
    auto* field = TotalOrderInputField.Get();
    const Reading reading = Read(input);
    const int available = std::max(_data.Quantity, 0);
    // A rewrite runs this check again for the new text before this run tells anyone.
    if (field && !reading.IsNumber) field->SetText("0");
    else if (field && reading.Value > available) field->SetText(std::to_string(available));
    else if (field && reading.Value < 0) field->SetText("0");
    // With 3 available, "12" is rewritten to "3"; the inner run raises this event and the outer
    // one raises it again, so listeners must bear repeats. Blank text reads as 0 and passes
    // unchanged, which lets the customer clear the field and type on.
    OnValueChanged.Invoke();
}

int SizeQuantityItem::Pieces() const {
    auto* field = TotalOrderInputField.Get();
    if (!field) return 0;
    const Reading reading = Read(field->GetText());
    return reading.IsNumber ? reading.Value : 0;
}

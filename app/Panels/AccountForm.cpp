/*
 * Checks the inputs of a form and words the outcome of its request. The caller keeps the normal
 * colour and passes it in; the functions hold no state of their own. CaptureDefaultColor has to
 * run before the first Filled, or the red of a failed check would be taken as the normal colour.
 * Widgets are reached through Refs, and one that is missing is skipped.
 */
#include "app/Panels/AccountForm.h"

#include "app/Utilities/Utility.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace account_form {

namespace {

void SetPlaceholderColor(const engine::Ref<engine::InputField>& input, const engine::Color& color) {
    if (auto* field = input.Get())
        if (auto* placeholder = field->Placeholder()) placeholder->SetColor(color);
}

} // namespace

void CaptureDefaultColor(engine::Color& defaultColor, const engine::Ref<engine::InputField>& emailInput) {
    if (defaultColor != engine::Color::Clear()) return;
    if (auto* field = emailInput.Get())
        if (auto* placeholder = field->Placeholder()) defaultColor = placeholder->GetColor();
}

// A missing input reads as empty text and so fails the check. Spaces count as text, since nothing
// is trimmed.
bool Filled(const engine::Ref<engine::InputField>& input, const engine::Ref<engine::Text>& errorText, const char* message) {
    if (!InputText(input).empty()) return true;
    SetError(errorText, message);
    SetPlaceholderColor(input, kFailedColor);
    return false;
}

void Passed(const engine::Color& defaultColor, std::initializer_list<engine::Ref<engine::InputField>> inputs,
            const engine::Ref<engine::Text>& errorText) {
    for (const auto& input : inputs) SetPlaceholderColor(input, defaultColor);
    SetError(errorText, "");
}

void SetError(const engine::Ref<engine::Text>& errorText, const std::string& text) {
    if (auto* label = errorText.Get()) label->SetText(text);
}

std::string InputText(const engine::Ref<engine::InputField>& input) {
    auto* field = input.Get();
    return field ? field->GetText() : std::string();
}

// The failures are read only for a faulted task, so they may be null for the other states.
std::string FailureText(engine::TaskStatus status, const engine::AggregateFailure* failures) {
    if (status == engine::TaskStatus::Canceled) return "Cancelled";
    if (status == engine::TaskStatus::Faulted) return Utility::GetErrorString(failures);
    return {};
}

} // namespace account_form

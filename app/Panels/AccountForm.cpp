/*
 * Checks the inputs of account screens, colours their placeholders and keeps one message line that
 * disappears once the user edits a field it was about. Watch ties the line to its label and fields
 * and has to run before a message can be seen. Write then records each text with its fields, and
 * Edited compares the label with that record before it clears anything.
 */
#include "app/Panels/AccountForm.h"

#include <algorithm>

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

void ErrorLine::Watch(const engine::Ref<engine::Text>& label, Inputs inputs) {
    // A repeated call does nothing while the label lives. Otherwise the fields would get second
    // listeners, and errorColor could be read from a label that ShowSuccess has coloured.
    if (_state->label.Get()) return;
    _state->label = label;
    if (auto* text = label.Get()) _state->errorColor = text->GetColor();
    // The listeners hold the state weakly, so a field that outlives the error line finds nothing
    // to update.
    std::weak_ptr<State> state = _state;
    for (const auto& input : inputs) {
        auto* field = input.Get();
        if (!field) continue;
        field->OnValueChanged.AddListener(field, [state, field](const std::string&) {
            if (auto alive = state.lock()) Edited(*alive, field);
        });
    }
}

void ErrorLine::Show(const std::string& text, Inputs about) { Write(text, _state->errorColor, about); }

void ErrorLine::ShowSuccess(const std::string& text, const engine::Color& color, Inputs about) { Write(text, color, about); }

void ErrorLine::Clear() { Write("", _state->errorColor, {}); }

void ErrorLine::Write(const std::string& text, const engine::Color& color, Inputs about) {
    _state->about.assign(about.begin(), about.end());
    _state->shown = text;
    auto* label = _state->label.Get();
    if (!label) return;
    label->SetText(text);
    // Color::Clear() stands for no colour given, and the label keeps the one it has.
    if (color != engine::Color::Clear()) label->SetColor(color);
}

void ErrorLine::Edited(State& state, const engine::InputField* input) {
    if (state.shown.empty()) return;
    auto* label = state.label.Get();
    // A label text that differs from the recorded one was written by other code, so an edit must
    // not wipe it.
    if (!label || label->GetText() != state.shown) return;
    const bool about = std::any_of(state.about.begin(), state.about.end(), [input](const auto& ref) { return ref.Get() == input; });
    if (!about) return;
    label->SetText("");
    state.shown.clear();
    state.about.clear();
}

void CaptureDefaultColor(engine::Color& defaultColor, const engine::Ref<engine::InputField>& emailInput) {
    // Taken once, with Clear() as the mark for not yet taken. Reading again after a failed check
    // would store kFailedColor as the normal colour.
    if (defaultColor != engine::Color::Clear()) return;
    if (auto* field = emailInput.Get())
        if (auto* placeholder = field->Placeholder()) defaultColor = placeholder->GetColor();
}

bool Filled(const engine::Ref<engine::InputField>& input, ErrorLine& error, const char* message) {
    // Only a text without characters fails, so a single space passes. A field that is gone reads
    // as empty and fails too.
    if (!InputText(input).empty()) return true;
    error.Show(message, {input});
    SetPlaceholderColor(input, kFailedColor);
    return false;
}

void Passed(const engine::Color& defaultColor, Inputs inputs, ErrorLine& error) {
    for (const auto& input : inputs) SetPlaceholderColor(input, defaultColor);
    error.Clear();
}

void Reset(const engine::Color& defaultColor, Inputs inputs, ErrorLine& error) {
    for (const auto& input : inputs) {
        if (auto* field = input.Get()) field->SetText("");
        // A screen that was never checked has its normal colour still.
        if (defaultColor != engine::Color::Clear()) SetPlaceholderColor(input, defaultColor);
    }
    error.Clear();
}

std::string InputText(const engine::Ref<engine::InputField>& input) {
    auto* field = input.Get();
    return field ? field->GetText() : std::string();
}

std::string FailureText(engine::TaskStatus status, const engine::AggregateFailure* failures) {
    if (status == engine::TaskStatus::Canceled) return "Cancelled";
    if (status == engine::TaskStatus::Faulted) return Utility::GetErrorString(failures);
    // A task that neither failed nor was cancelled has no text to show.
    return {};
}

} // namespace account_form

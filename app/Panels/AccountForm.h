#pragma once
// What the three sign-in screens share: the placeholder colours of their
// checks and the words shown for a finished request.
//
// A screen takes its normal placeholder colour once, from the e-mail input,
// on its first check; an input that fails a check gets a pure red
// placeholder, which stays red until an attempt passes every check and all
// the screen's placeholders go back to the normal colour.

#include <initializer_list>
#include <string>

#include "engine/core/Ref.h"
#include "engine/tasks/Task.h"
#include "engine/widgets/Color.h"

namespace engine {
class InputField;
class Text;
} // namespace engine

namespace account_form {

inline constexpr engine::Color kFailedColor = engine::Color::Red();

// Takes the e-mail placeholder's colour while defaultColor is still (0, 0, 0, 0).
void CaptureDefaultColor(engine::Color& defaultColor, const engine::Ref<engine::InputField>& emailInput);
// True when the input holds text. Otherwise its placeholder turns red and the
// error label shows message.
bool Filled(const engine::Ref<engine::InputField>& input, const engine::Ref<engine::Text>& errorText, const char* message);
// Every input's placeholder back to defaultColor, the error label emptied.
void Passed(const engine::Color& defaultColor, std::initializer_list<engine::Ref<engine::InputField>> inputs,
            const engine::Ref<engine::Text>& errorText);
void SetError(const engine::Ref<engine::Text>& errorText, const std::string& text);
std::string InputText(const engine::Ref<engine::InputField>& input);

// "Cancelled" for a cancelled task, the error in words for a faulted one,
// nothing for a completed one.
std::string FailureText(engine::TaskStatus status, const engine::AggregateFailure* failures);
template <class T>
std::string FailureText(const engine::Task<T>& task) {
    return FailureText(task.Status(), task.Exception());
}

} // namespace account_form

#pragma once
// What the three sign-in screens share: the placeholder colours of their
// checks, the error line and the words shown for a finished request.
//
// A screen takes its normal placeholder colour once, from the e-mail input,
// on its first check; an input that fails a check gets a pure red
// placeholder, which stays red until an attempt passes every check and all
// the screen's placeholders go back to the normal colour.

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/tasks/Task.h"
#include "engine/widgets/Color.h"

namespace engine {
class InputField;
class Text;
} // namespace engine

namespace account_form {

inline constexpr engine::Color kFailedColor = engine::Color::Red();

using Inputs = std::initializer_list<engine::Ref<engine::InputField>>;

// A screen's error line and the inputs its current line is about: the line
// goes as soon as the customer edits one of them. A line someone else wrote
// into the label (the social sign-in's) is left to them.
class ErrorLine {
public:
    // Takes the label (and its colour as the error colour) and listens to
    // the edits of the screen's inputs; once, later calls change nothing.
    void Watch(const engine::Ref<engine::Text>& label, Inputs inputs);
    const engine::Ref<engine::Text>& Label() const { return _state->label; }
    void Show(const std::string& text, Inputs about);
    // A line that says all went well, in its own colour.
    void ShowSuccess(const std::string& text, const engine::Color& color, Inputs about);
    void Clear();

private:
    struct State {
        engine::Ref<engine::Text> label;
        engine::Color errorColor = engine::Color::Clear();
        std::vector<engine::Ref<engine::InputField>> about;
        std::string shown;
    };
    void Write(const std::string& text, const engine::Color& color, Inputs about);
    static void Edited(State& state, const engine::InputField* input);
    std::shared_ptr<State> _state = std::make_shared<State>();
};

// Takes the e-mail placeholder's colour while defaultColor is still (0, 0, 0, 0).
void CaptureDefaultColor(engine::Color& defaultColor, const engine::Ref<engine::InputField>& emailInput);
// True when the input holds text. Otherwise its placeholder turns red and the
// error line shows message, about that input.
bool Filled(const engine::Ref<engine::InputField>& input, ErrorLine& error, const char* message);
// Every input's placeholder back to defaultColor, the error line emptied.
void Passed(const engine::Color& defaultColor, Inputs inputs, ErrorLine& error);
// A form as it was before anyone used it: inputs empty, placeholders in their
// normal colour, no error line. Run at sign-out, so the next customer on the
// device sees nothing of the last one.
void Reset(const engine::Color& defaultColor, Inputs inputs, ErrorLine& error);
std::string InputText(const engine::Ref<engine::InputField>& input);

// "Cancelled" for a cancelled task, the error in words for a faulted one,
// nothing for a completed one.
std::string FailureText(engine::TaskStatus status, const engine::AggregateFailure* failures);
template <class T>
std::string FailureText(const engine::Task<T>& task) {
    return FailureText(task.Status(), task.Exception());
}

} // namespace account_form

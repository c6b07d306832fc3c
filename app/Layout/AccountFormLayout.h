#pragma once
// The form rows the three sign-in screens are built of: rows placed one
// below the other from a starting height, as wide as the screen up to the
// theme's form width and centred, in the theme's look. The screen scrolls
// when the rows are taller than the window.

#include <string>
#include <vector>

#include "engine/widgets/InputField.h"

namespace engine {
class Button;
class Dropdown;
class LayoutElement;
class Object;
class Text;
} // namespace engine

namespace account_layout {

class Form {
public:
    Form(engine::Object& root, float top);

    engine::Object& Root() const { return _root; }
    // The title of the screen (object "Title" with its "Text").
    engine::Text* Title(const std::string& text, float size);
    // A muted line below the title (object "Greeting" with its "Text").
    engine::Text* Greeting(const std::string& text);
    engine::InputField* Input(std::string name, std::string placeholder, engine::ContentType type);
    engine::Dropdown* Dropdown(std::string name, const std::vector<std::string>& options);
    // The error line: the theme's error colour, centred, wrapping.
    engine::Text* ErrorLine(std::string name);
    // The form's main button; Enter in the last input above it presses it.
    engine::Button* MainButton(std::string name, std::string label);
    // A quieter button: surface fill, text in the primary colour.
    engine::Button* SecondButton(std::string name, std::string label);
    // A button that reads as a link: no fill, text in the primary colour.
    engine::Button* LinkButton(std::string name, std::string label);
    void Space(float height);

private:
    engine::Object& Row(engine::Object& object, float height);
    void Grow(float height);

    engine::Object& _root;
    engine::LayoutElement* _height;
    float _y;
    engine::Ref<engine::InputField> _lastInput;
};

} // namespace account_layout

#pragma once
// Named factories that build an object tree under a parent: screens, rows,
// tiles. Look-up is by exact name or by the first name (in registration
// order) that contains the asked text. Instantiate runs the factory inside a
// construction, so creation hooks run only once every field is wired.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;

// Builds a tree under parent and returns its root.
using TemplateFactory = std::function<Object*(Object& parent)>;

struct NamedTemplate {
    std::string Name;
    TemplateFactory Build;
};

class TemplateRegistry {
public:
    // Adds a template, or replaces the one of that name (keeping its place).
    void Register(std::string name, TemplateFactory factory);
    const NamedTemplate* Find(std::string_view name) const;
    const NamedTemplate* FindContaining(std::string_view text) const;
    const std::vector<NamedTemplate>& All() const { return _templates; }
    void Clear() { _templates.clear(); }

    // The registry the app's layout files register into.
    static TemplateRegistry& Global();

private:
    std::vector<NamedTemplate> _templates;
};

// Builds the factory's tree under parent; nothing when the factory is empty
// or builds nothing. Creation hooks of everything built run at the end.
Object* Instantiate(const TemplateFactory& factory, Object& parent);
Object* Instantiate(const NamedTemplate& entry, Object& parent);

} // namespace engine

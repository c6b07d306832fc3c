/*
 * Keeps an ordered list of named factories and runs them between the scene's BeginConstruction and
 * EndConstruction. Look-ups scan from the front and return pointers into the vector, so a result
 * holds only until Clear or a Register that adds an entry. Instantiating by entry goes through the
 * plain factory overload and adds the template's name to the log on failure.
 */
#include "engine/widgets/Templates.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"

namespace engine {

void TemplateRegistry::Register(std::string name, TemplateFactory factory) {
    for (auto& entry : _templates)
        if (entry.Name == name) {
            entry.Build = std::move(factory);
            return;
        }
    _templates.push_back({std::move(name), std::move(factory)});
}

const NamedTemplate* TemplateRegistry::Find(std::string_view name) const {
    for (auto& entry : _templates)
        if (entry.Name == name) return &entry;
    return nullptr;
}

const NamedTemplate* TemplateRegistry::FindContaining(std::string_view text) const {
    // An empty text is contained in every name, so it finds the first entry.
    for (auto& entry : _templates)
        if (entry.Name.find(text) != std::string::npos) return &entry;
    return nullptr;
}

TemplateRegistry& TemplateRegistry::Global() {
    static TemplateRegistry registry;
    return registry;
}

namespace {
// Ends the construction however the factory leaves, so a failing template
// cannot leave the scene holding back every later creation hook.
struct ConstructionScope {
    Scene& scene;
    explicit ConstructionScope(Scene& s) : scene(s) { scene.BeginConstruction(); }
    ~ConstructionScope() { scene.EndConstruction(); }
};
} // namespace

Object* Instantiate(const TemplateFactory& factory, Object& parent) {
    if (!factory) {
        Debug::LogError("A template without a factory was instantiated under " + parent.Path());
        return nullptr;
    }
    ConstructionScope scope(parent.GetScene());
    // The root is computed before the scope's destructor runs, so the caller receives it after
    // EndConstruction.
    return factory(parent);
}

Object* Instantiate(const NamedTemplate& entry, Object& parent) {
    Object* root = Instantiate(entry.Build, parent);
    // An entry with an empty factory logs twice: above with the parent's path, here with its name.
    if (!root) Debug::LogError("The template " + entry.Name + " built nothing");
    return root;
}

} // namespace engine

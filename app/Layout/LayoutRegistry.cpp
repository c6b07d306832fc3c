/*
 * Keeps the templates in one list for the whole process, in the order they were registered, and
 * builds one under a parent on request.
 */
#include "app/Layout/LayoutRegistry.h"

#include "engine/core/Scene.h"

namespace {
std::vector<UiTemplate>& Layouts() {
    static std::vector<UiTemplate> layouts;
    return layouts;
}
} // namespace

// Adding may move the stored templates, so a pointer from Find holds only until the next call. A
// repeated name is accepted, but Find returns the first.
void LayoutRegistry::Register(std::string name, LayoutFactory factory) {
    Layouts().push_back({std::move(name), std::move(factory)});
}

const UiTemplate* LayoutRegistry::Find(std::string_view name) {
    for (auto& layout : Layouts())
        if (layout.Name == name) return &layout;
    return nullptr;
}

const std::vector<UiTemplate>& LayoutRegistry::All() { return Layouts(); }

engine::Object* InstantiateTemplate(const UiTemplate& layout, engine::Object& parent) {
    auto& scene = parent.GetScene();
    // Each begin needs its end, also when Build throws; the exception then goes on to the caller.
    scene.BeginConstruction();
    engine::Object* root = nullptr;
    try {
        root = layout.Build(parent);
    } catch (...) {
        scene.EndConstruction();
        throw;
    }
    scene.EndConstruction();
    return root;
}

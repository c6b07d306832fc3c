#pragma once
// The screen and row templates of the app. Each template lives in its own file
// in this folder (a Build function declared in Layouts.h); RegisterAllLayouts
// lists them by name. Settings name the templates a screen uses; GuiManager
// copies them from here.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

// Builds one object tree under parent and returns its root.
using LayoutFactory = std::function<engine::Object*(engine::Object& parent)>;

struct UiTemplate {
    std::string Name;
    LayoutFactory Build;
};

class LayoutRegistry {
public:
    static void Register(std::string name, LayoutFactory factory);
    // The template of exactly that name, or nothing.
    static const UiTemplate* Find(std::string_view name);
    static const std::vector<UiTemplate>& All();
};

// Registers every template of this folder once (later calls do nothing).
void RegisterAllLayouts();

// Builds a copy of the template under parent; creation hooks run after the
// whole tree is built and its fields are wired.
engine::Object* InstantiateTemplate(const UiTemplate& layout, engine::Object& parent);

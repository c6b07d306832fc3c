#pragma once
// The file picker with which the customer chooses a local picture.
// FileBrowser is the run's picker, drawn above the screens; the run sets it
// when it builds the picker from its template. Nothing to prepare: the
// service reports ready at once.

#include "app/Bases/Singleton.h"
#include "engine/core/Ref.h"
#include "platform/host/FileBrowser.h"

class FileBrowserManager : public Singleton<FileBrowserManager> {
public:
    static constexpr std::string_view FullTypeName = "FileBrowserManager";

    engine::Ref<platform::FileBrowser> FileBrowser;

    void Initialize() override { Singleton::Initialize(); }
};

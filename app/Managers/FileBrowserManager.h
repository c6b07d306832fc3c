#pragma once
// The file picker for profile pictures. Until it comes, it reports ready at once.

#include "app/Bases/Singleton.h"

class FileBrowserManager : public Singleton<FileBrowserManager> {
public:
    static constexpr std::string_view FullTypeName = "FileBrowserManager";

    void Initialize() override { Singleton::Initialize(); }
};

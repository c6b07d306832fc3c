#pragma once
// The log of the screens (the debugger panel's lines). By default the GUI
// manager's log ("[GuiManager] ...").

#include <string_view>

#include "app/Bases/RunService.h"

class IScreenLog {
public:
    virtual ~IScreenLog() = default;
    virtual void DebugLog(std::string_view line) = 0;

    static IScreenLog& Default();
};

inline void ScreenLog(std::string_view line) { RunService<IScreenLog>::Current().DebugLog(line); }

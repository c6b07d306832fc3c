#pragma once
// The log of the screens (the debugger panel's lines). By default the GUI
// manager's log ("[GuiManager] ...").

#include <string_view>

#include "app/Bases/RunService.h"

class IScreenLog {
public:
    virtual ~IScreenLog() = default;
    virtual void DebugLog(std::string_view line) = 0;
    // False when DebugLog's lines would be dropped, so that costly ones need not be made.
    virtual bool WantsLines() const { return true; }

    static IScreenLog& Default();
};

inline void ScreenLog(std::string_view line) { RunService<IScreenLog>::Current().DebugLog(line); }

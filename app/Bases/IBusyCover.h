#pragma once
// The busy cover: the overlay that blocks the screens while a record is
// saved. By default the screens' busy panel.

#include "app/Bases/RunService.h"

class IBusyCover {
public:
    virtual ~IBusyCover() = default;
    virtual void ShowBusyCover(bool shown) = 0;

    static IBusyCover& Default();
};

inline void ShowBusyCover(bool shown) { RunService<IBusyCover>::Current().ShowBusyCover(shown); }

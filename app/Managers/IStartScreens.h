#pragma once
// The screens the services open when a run starts or an account changes:
// home for a signed-in customer, sign-in otherwise. By default the home and
// sign-in panels of the GUI manager (defined with the panels).

#include "app/Bases/RunService.h"

class IStartScreens {
public:
    virtual ~IStartScreens() = default;
    virtual void ShowHomeScreen() = 0;
    virtual void ShowSignInScreen() = 0;

    static IStartScreens& Default();
};

inline IStartScreens& StartScreens() { return RunService<IStartScreens>::Current(); }

#pragma once
// The start-up service: builds the screen framework, queues the services that
// must be ready before the first screen, runs the loading pass and then shows
// the home screen (signed in) or the sign-in screen.

#include "app/Bases/Singleton.h"

class MainManager : public Singleton<MainManager> {
public:
    static constexpr std::string_view FullTypeName = "MainManager";

    bool Active = true;

    // Creation hook: the start-up sequence.
    void Awake() override;
    // The completion action of the start-up loading pass.
    void Initialize() override;
};

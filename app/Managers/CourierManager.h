#pragma once
// The courier-cost service. Until it comes, it reports ready at once.

#include "app/Bases/Singleton.h"

class CourierManager : public Singleton<CourierManager> {
public:
    static constexpr std::string_view FullTypeName = "CourierManager";

    void Initialize() override { Singleton::Initialize(); }
};

#pragma once
// Walks forward and backward through the steps of a multi-step screen.

#include <vector>

#include "app/Items/TabBase.h"
#include "engine/core/Ref.h"

class TabPanel {
public:
    engine::Color DefaultColor{1, 1, 1, 1};
    engine::Color DoneColor{0, 1, 0, 1};
    std::vector<engine::Ref<TabBase>> TabList;

    int Index() const { return _index; }
    void Next();
    void Previous();
    void Reset();

private:
    ITabBase* Current() const { return TabList[static_cast<std::size_t>(_index)].Get(); }
    int _index = 0;
};

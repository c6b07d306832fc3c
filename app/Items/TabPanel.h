#pragma once
// Walks forward and backward through the steps of a multi-step screen. A step
// past either end, and any step of an empty list, changes nothing.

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
    int Count() const { return static_cast<int>(TabList.size()); }
    // The tab at the current index; nothing when the index is outside the list
    // or the tab is gone.
    ITabBase* Current() const { return _index >= 0 && _index < Count() ? TabList[static_cast<std::size_t>(_index)].Get() : nullptr; }
    int _index = 0;
};

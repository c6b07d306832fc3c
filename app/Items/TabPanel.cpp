#include "app/Items/TabPanel.h"

void TabPanel::Next() {
    if (auto* tab = Current()) tab->SetColor(DoneColor);
    ++_index;
    if (auto* tab = Current()) tab->Activate();
}

void TabPanel::Previous() {
    if (auto* tab = Current()) tab->Deactivate();
    --_index;
    if (auto* tab = Current()) {
        tab->SetColor(DefaultColor);
        tab->Activate();
    }
}

void TabPanel::Reset() {
    _index = 0;
    for (auto& ref : TabList)
        if (auto* tab = ref.Get()) tab->SetColor(DefaultColor);
    if (auto* tab = Current()) tab->Activate();
}

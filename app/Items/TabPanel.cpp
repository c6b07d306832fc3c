/*
 * Moves an index through the tabs, colouring the steps passed and showing the page of the current
 * one.
 */
#include "app/Items/TabPanel.h"

void TabPanel::Next() {
    if (_index + 1 >= Count()) return;
    if (auto* tab = Current()) tab->SetColor(DoneColor);
    ++_index;
    if (auto* tab = Current()) tab->Activate();
}

void TabPanel::Previous() {
    if (_index <= 0 || _index >= Count()) return;
    if (auto* tab = Current()) tab->Deactivate();
    --_index;
    if (auto* tab = Current()) {
        // SetColor hides the page, so Activate has to come after it.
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

#pragma once
// The contact screen: the shop's contact details, from its template (the
// settings' "ContactPanel" section). Shown, the top bar reads "CONTACT".

#include "app/Panels/BasePanel.h"

class ContactPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(ContactPanel)

    ContactPanel() { DevelopmentMode = DevelopmentModeEnum::Done; }

    void SetActive(bool value) override;
};

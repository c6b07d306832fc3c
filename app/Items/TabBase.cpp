/*
 * Colouring a tab marks its step and also hides its page, so a page to be shown needs Activate
 * afterwards.
 */
#include "app/Items/TabBase.h"

#include "engine/core/Object.h"
#include "engine/widgets/Image.h"

void TabBase::SetColor(engine::Color color) {
    if (auto* hand = TabHand.Get()) hand->SetColor(color);
    if (auto* image = TabImage.Get()) image->SetColor(color);
    GetObject()->SetActive(false);
}

void TabBase::Activate() { GetObject()->SetActive(true); }

void TabBase::Deactivate() { GetObject()->SetActive(false); }

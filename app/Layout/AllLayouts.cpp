/*
 * Fills the global template registry with builder functions keyed by template name, then registers
 * the catalogue's named actions. A static flag lets the work run once per process; later calls
 * return at once.
 */
#include "app/Layout/LayoutRegistry.h"
#include "app/Layout/Layouts.h"
#include "app/Layout/CatalogueActions.h"

void RegisterAllLayouts() {
    static bool registered = false;
    if (registered) return;
    // Set before the work, not after it, so that a call made while the registration is still
    // running returns instead of starting over.
    registered = true;
    // The builder is handed over as a function and not called, so registering creates no objects.
    // The string is the key: changing it here means changing it wherever the template is asked for
    // by name, while the function's own name plays no part in the lookup.
    engine::TemplateRegistry::Global().Register("FaderPanel", BuildFaderPanel);
    engine::TemplateRegistry::Global().Register("BusyPanel", BuildBusyPanel);
    engine::TemplateRegistry::Global().Register("LoadingPanel", BuildLoadingPanel);
    engine::TemplateRegistry::Global().Register("SplashScreenPanel", BuildSplashScreenPanel);
    engine::TemplateRegistry::Global().Register("DebuggerPanel", BuildDebuggerPanel);
    engine::TemplateRegistry::Global().Register("DebugLine", BuildDebugLine);
    engine::TemplateRegistry::Global().Register("LoginPanel", BuildLoginPanel);
    engine::TemplateRegistry::Global().Register("RegisterPanel", BuildRegisterPanel);
    engine::TemplateRegistry::Global().Register("ForgotPasswordPanel", BuildForgotPasswordPanel);
    engine::TemplateRegistry::Global().Register("HomePanel", BuildHomePanel);
    engine::TemplateRegistry::Global().Register("TopPanel", BuildTopPanel);
    engine::TemplateRegistry::Global().Register("BottomPanel", BuildBottomPanel);
    engine::TemplateRegistry::Global().Register("ShopPanel", BuildShopPanel);
    engine::TemplateRegistry::Global().Register("ShopItem", BuildShopItem);
    engine::TemplateRegistry::Global().Register("ShopItemDetailPanel", BuildShopItemDetailPanel);
    engine::TemplateRegistry::Global().Register("SizeQuantityItem", BuildSizeQuantityItem);
    engine::TemplateRegistry::Global().Register("ContentItem", BuildContentItem);
    engine::TemplateRegistry::Global().Register("SlideshowItem", BuildSlideshowItem);
    engine::TemplateRegistry::Global().Register("MoreDetailButton", BuildMoreDetailButton);
    // The bar's builder creates no buttons, it only gives its panel the list of their details; the
    // button is therefore a template of its own.
    engine::TemplateRegistry::Global().Register("BottomPanelButton", BuildBottomPanelButton);
    engine::TemplateRegistry::Global().Register("MessageDialog", BuildMessageDialog);
    engine::TemplateRegistry::Global().Register("ChoiceDialog", BuildChoiceDialog);
    engine::TemplateRegistry::Global().Register("FileBrowser", BuildFileBrowser);
    engine::TemplateRegistry::Global().Register("ChatPanel", BuildChatPanel);
    engine::TemplateRegistry::Global().Register("MessageItem", BuildMessageItem);
    engine::TemplateRegistry::Global().Register("ContactPanel", BuildContactPanel);
    engine::TemplateRegistry::Global().Register("OrderPanel", BuildOrderPanel);
    engine::TemplateRegistry::Global().Register("OrderItem", BuildOrderItem);
    engine::TemplateRegistry::Global().Register("OrderDetailPanel", BuildOrderDetailPanel);
    engine::TemplateRegistry::Global().Register("OrderDetailItem", BuildOrderDetailItem);
    engine::TemplateRegistry::Global().Register("OrderSizeQuantity", BuildOrderSizeQuantity);
    engine::TemplateRegistry::Global().Register("ProfilePanel", BuildProfilePanel);
    // Screen and row are separate templates: BuildCartPanel leaves its ContentParent without rows,
    // and each call of BuildCartItem adds one row under the parent it is given.
    engine::TemplateRegistry::Global().Register("CartPanel", BuildCartPanel);
    engine::TemplateRegistry::Global().Register("CartItem", BuildCartItem);
    // The named actions the configured entries of these templates bind to.
    RegisterCatalogueActions();
}

/*
 * Each builder takes the parent by reference and returns a pointer to an object, so one function
 * type fits them all and they can be kept in a table by name. A screen builder such as
 * BuildLoginPanel stretches its root over the parent, adds the panel component, hands it the
 * widgets it needs and returns the root. A row builder such as BuildMessageItem only gives its
 * root a height and leaves the placing to the parent's layout.
 */
#pragma once
// The Build functions of the templates in this folder, one file each.

namespace engine {
// The declarations use the class only by reference and pointer, so this is enough here; code that
// works with the returned object needs its full header.
class Object;
}

engine::Object* BuildFaderPanel(engine::Object& parent);
engine::Object* BuildBusyPanel(engine::Object& parent);
engine::Object* BuildLoadingPanel(engine::Object& parent);
engine::Object* BuildSplashScreenPanel(engine::Object& parent);
engine::Object* BuildDebuggerPanel(engine::Object& parent);
engine::Object* BuildDebugLine(engine::Object& parent);
engine::Object* BuildLoginPanel(engine::Object& parent);
engine::Object* BuildRegisterPanel(engine::Object& parent);
engine::Object* BuildForgotPasswordPanel(engine::Object& parent);
engine::Object* BuildHomePanel(engine::Object& parent);
engine::Object* BuildTopPanel(engine::Object& parent);
engine::Object* BuildBottomPanel(engine::Object& parent);
engine::Object* BuildShopPanel(engine::Object& parent);
engine::Object* BuildShopItem(engine::Object& parent);
engine::Object* BuildShopItemDetailPanel(engine::Object& parent);
engine::Object* BuildSizeQuantityItem(engine::Object& parent);
engine::Object* BuildContentItem(engine::Object& parent);
engine::Object* BuildSlideshowItem(engine::Object& parent);
engine::Object* BuildMoreDetailButton(engine::Object& parent);
engine::Object* BuildBottomPanelButton(engine::Object& parent);
// Has no widgets of its own: it calls BuildDialogCard with a button count of 1.
engine::Object* BuildMessageDialog(engine::Object& parent);
engine::Object* BuildChoiceDialog(engine::Object& parent);
engine::Object* BuildFileBrowser(engine::Object& parent);
engine::Object* BuildChatPanel(engine::Object& parent);
engine::Object* BuildMessageItem(engine::Object& parent);
engine::Object* BuildContactPanel(engine::Object& parent);
engine::Object* BuildOrderPanel(engine::Object& parent);
engine::Object* BuildOrderItem(engine::Object& parent);
engine::Object* BuildOrderDetailPanel(engine::Object& parent);
// Its root carries an OrderSizeQuantityParent child, which is built empty and receives the size
// lines later.
engine::Object* BuildOrderDetailItem(engine::Object& parent);
engine::Object* BuildOrderSizeQuantity(engine::Object& parent);
engine::Object* BuildProfilePanel(engine::Object& parent);
engine::Object* BuildCartPanel(engine::Object& parent);
engine::Object* BuildCartItem(engine::Object& parent);

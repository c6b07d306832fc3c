#pragma once
// The named actions that the configured entries of the bars, the side menu
// and the home screen bind to (see PanelSettings). Each reaches the
// registered panel of its class:
//   TopPanel.ShowShopPanel (argument: the category), TopPanel.ShowWishlistPanel,
//   TopPanel.ShowOrder, TopPanel.ShowMessenger, TopPanel.ShowContact,
//   TopPanel.Logout, TopPanel.ToggleMoreDetailPanel,
//   BottomPanel.ShowPanel (argument: a screen name), BottomPanel.ShowHotOffer,
//   HomePanel.ShowShopPanel (argument: the category), HomePanel.ShowWishlistPanel,
//   HomePanel.ShowHotOfferPanel, HomePanel.ShowPanel (argument: a screen name),
//   ShopPanel.SetCategory (argument: the selection).

void RegisterCatalogueActions();

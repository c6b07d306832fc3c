#pragma once
// The catalogue: the synchronised collection of the node ShopItemData. The
// shop maintains the node; the app only reads it.

#include "app/Bases/Database.h"
#include "app/Records/ShopItemData.h"

class ShopItemDatabase : public Database<ShopItemData> {
public:
    std::string_view ClassName() const override { return "ShopItemDatabase"; }
    std::string_view DisplayName() const override { return "the shop's catalogue"; }
    // The largest node the app reads: its records are made as it arrives.
    bool ReadsRecordsAsTheyArrive() const override { return true; }
};

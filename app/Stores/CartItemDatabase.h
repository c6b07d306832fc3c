#pragma once
// The carts: the synchronised collection of the node Cart.

#include "app/Bases/Database.h"
#include "app/Records/Cart.h"

class CartItemDatabase : public Database<Cart> {
public:
    std::string_view ClassName() const override { return "CartItemDatabase"; }
    std::string_view DisplayName() const override { return "your cart"; }
};

#pragma once
// The signed-in customer's orders: the synchronised collection of the node
// OrderData.

#include "app/Bases/Database.h"
#include "app/Records/OrderData.h"

class OrderDatabase : public Database<OrderData> {
public:
    std::string_view ClassName() const override { return "OrderDatabase"; }
    std::string_view DisplayName() const override { return "your orders"; }
};

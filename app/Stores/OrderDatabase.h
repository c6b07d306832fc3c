#pragma once
// The signed-in customer's orders: the synchronised collection of the node
// OrderData, read and heard through the query on "UserId" equal to the
// signed-in profile's id (the only view of the node the rules allow).

#include "app/Bases/Database.h"
#include "app/Records/OrderData.h"

class OrderDatabase : public Database<OrderData> {
public:
    std::string_view ClassName() const override { return "OrderDatabase"; }
    std::string_view DisplayName() const override { return "your orders"; }

protected:
    engine::Task<Snapshot> ReadNode(const DatabaseReference& node) override;
    std::shared_ptr<firebase::database::NodeListener> ListenToNode(const DatabaseReference& node) override;
};

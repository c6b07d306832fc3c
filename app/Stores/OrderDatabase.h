#pragma once
// The signed-in customer's orders: the synchronised collection of the node
// OrderData, read and heard through the query on "UserId" equal to the
// signed-in profile's id (the only view of the node the rules allow).
//
// Placing an order never loses the cart's choice: the order is stored
// first, and the cart is emptied only once the order stands. When the order
// cannot be stored the cart stays as it was, the busy cover goes and the
// customer is told why.

#include <functional>
#include <memory>
#include <string>

#include "app/Bases/Database.h"
#include "app/Records/OrderData.h"

class OrderDatabase : public Database<OrderData> {
public:
    std::string_view ClassName() const override { return "OrderDatabase"; }
    std::string_view DisplayName() const override { return "your orders"; }

    // Makes a Waiting order of the signed-in customer's cart with these
    // delivery and payment choices, asks the cloud function for its id and
    // creation time, stores it, lists it and then empties the cart.
    // onAddDataCompleted runs only for a stored order, after the cart has
    // been emptied (or failed to be: the order stands all the same).
    void AddData(std::string paymentMethod, std::string carrierMethod, int courierCost, std::string address, std::string province,
                 std::string city, std::string subdistrict, std::function<void()> onAddDataCompleted);

    // Stores an order that has its id: the analytics event "Order Created"
    // once it is stored, then the order joins List, the cart is emptied and
    // onAddDataCompleted runs. A failed save is read back first (its reply
    // may have been lost after the order went in): only an order that is not
    // there keeps the cart and tells the customer.
    void OnOrderDataCreated(std::shared_ptr<OrderData> data, std::function<void()> onAddDataCompleted);

protected:
    engine::Task<Snapshot> ReadNode(const DatabaseReference& node) override;
    std::shared_ptr<firebase::database::NodeListener> ListenToNode(const DatabaseReference& node) override;
};

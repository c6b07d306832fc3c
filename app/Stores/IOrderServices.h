#pragma once
// What placing an order needs from the run besides saving records: the
// signed-in customer's cart (its lines, and emptying it once the order is
// stored) and the analytics event of a stored order. By default the cart
// store and the analytics service of the run.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Bases/RunService.h"
#include "app/Records/CartItemData.h"

class IOrderServices {
public:
    using Lines = std::vector<std::shared_ptr<CartItemData>>;

    virtual ~IOrderServices() = default;
    // The lines of the signed-in customer's cart, in cart order; none without a cart.
    virtual Lines CartLines() = 0;
    // Empties that cart and stores it; onEmptied runs once the save has
    // finished, whatever its outcome (a failure is the cart store's to log).
    virtual void EmptyCart(std::function<void()> onEmptied) = 0;
    // The analytics event "Order Created" {OrderID: orderId}.
    virtual void LogOrderCreated(const std::string& orderId) = 0;

    static IOrderServices& Default();
};

#pragma once
// An order: the cart lines, the delivery address, the courier and its price,
// the payment method, the time and a status that the shop moves forward.
// Stored at OrderData/{OrderId}. The app creates it Waiting with no waybill
// number; the shop's side writes both afterwards.

#include <memory>
#include <string>
#include <vector>

#include "app/Records/CartItemData.h"
#include "app/Records/OrderStatusEnum.h"

class OrderData {
public:
    OrderStatusEnum OrderStatus = OrderStatusEnum::Waiting;
    std::string OrderId; // from the cloud function "GenerateId"
    std::string UserId; // the customer's profile id
    std::string Resi; // waybill number; empty until the shop enters it
    std::string PaymentMethod;
    std::string CarrierMethod;
    double CreatedOn = 0; // milliseconds since 1970-01-01 00:00 UTC
    std::string Province;
    std::string Address;
    std::string City;
    std::string Subdistrict;
    int CourierCost = 0; // rupiah
    std::vector<std::shared_ptr<CartItemData>> CartItemList;
    std::string indexOn = "UserId"; // the child the order store queries by

    const std::string& Id() const { return OrderId; }
    // The lines at the catalogue's current prices (the order keeps no prices);
    // a line whose article left the catalogue counts 0.
    int ItemPriceTotal() const { return TotalPriceOf(CartItemList); }
    int TotalPrice() const { return ItemPriceTotal() + CourierCost; }

    template <class V>
    void Fields(V& v) {
        v("OrderStatus", OrderStatus);
        v("OrderId", OrderId);
        v("UserId", UserId);
        v("Resi", Resi);
        v("PaymentMethod", PaymentMethod);
        v("CarrierMethod", CarrierMethod);
        v("CreatedOn", CreatedOn);
        v("Province", Province);
        v("Address", Address);
        v("City", City);
        v("Subdistrict", Subdistrict);
        v("CourierCost", CourierCost);
        v("CartItemList", CartItemList);
        v("indexOn", indexOn);
    }
};

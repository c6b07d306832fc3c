#pragma once
// The states of an order, in the order the shop moves it through them. The
// app creates Waiting; the shop's side changes it.

#include <string_view>

#include "app/Utilities/EnumNames.h"

enum class OrderStatusEnum : int { Waiting = 0, OnProcess = 1, OnDelivery = 2, Completed = 3 };

// The names split into words give the texts shown ("On Process").
template <>
struct EnumNames<OrderStatusEnum> {
    static constexpr std::string_view TypeName = "OrderStatusEnum";
    static constexpr EnumName<OrderStatusEnum> Values[] = {
        {OrderStatusEnum::Waiting, "Waiting"},
        {OrderStatusEnum::OnProcess, "OnProcess"},
        {OrderStatusEnum::OnDelivery, "OnDelivery"},
        {OrderStatusEnum::Completed, "Completed"},
    };
};

// The shop's own record shapes, as the app writes them: a cart and an order.

export function cart(cartId, userId, pieces = 2) {
  return {
    CartId: cartId,
    UserId: userId,
    CreatedOn: 1_700_000_000_000,
    ItemDataList: [{ ShopItemId: 'item-1', CartItemSizeList: [{ Size: 'M', Total: pieces }] }],
  };
}

export function order(orderId, userId) {
  return {
    OrderStatus: 0,
    OrderId: orderId,
    UserId: userId,
    Resi: '',
    PaymentMethod: 'Bank transfer',
    CarrierMethod: 'jne REG',
    CreatedOn: 1_700_000_000_000,
    Province: 'Bali',
    Address: 'Jalan Sunset 1',
    City: 'Badung',
    Subdistrict: 'Kuta',
    CourierCost: 18000,
    CartItemList: [{ ShopItemId: 'item-1', CartItemSizeList: [{ Size: 'M', Total: 1 }] }],
    indexOn: 'UserId',
  };
}

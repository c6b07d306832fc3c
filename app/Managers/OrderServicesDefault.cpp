// What placing an order needs, supplied by the cart store and the analytics
// service of the run.

#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Stores/IOrderServices.h"
#include "engine/json/Record.h"
#include "firebase/analytics/AnalyticsClient.h"

namespace {

// The signed-in customer's cart in the cart store; nothing without one.
std::shared_ptr<Cart> UserCart() { return FirebaseDatabaseManager::CartItemDatabase().UserCart; }

class ManagerOrderServices final : public IOrderServices {
public:
    Lines CartLines() override {
        auto cart = UserCart();
        return cart ? cart->ItemDataList : Lines{};
    }

    // Through the cart store, so that the cart counter and the cart screen follow.
    void EmptyCart(std::function<void()> onEmptied) override {
        if (!UserCart()) {
            if (onEmptied) onEmptied();
            return;
        }
        FirebaseDatabaseManager::CartItemDatabase().ClearCart([onEmptied = std::move(onEmptied)](bool) {
            if (onEmptied) onEmptied();
        });
    }

    void LogOrderCreated(const std::string& orderId) override {
        if (!FirebaseServices::IsConfigured()) return;
        FirebaseServices::Analytics().LogEvent("Order Created", {{"OrderID", orderId}});
    }
};

} // namespace

IOrderServices& IOrderServices::Default() {
    static ManagerOrderServices services;
    return services;
}

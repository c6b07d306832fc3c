// What placing an order needs, supplied by the cart store and the analytics
// service of the run.

#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Records/IAccountSession.h"
#include "app/Stores/IOrderServices.h"
#include "engine/json/Record.h"
#include "firebase/analytics/AnalyticsClient.h"

namespace {

// The signed-in customer's cart in the cart store; nothing without one.
std::shared_ptr<Cart> UserCart() {
    const std::string userId = RunService<IAccountSession>::Current().SignedInProfileId();
    if (userId.empty()) return nullptr;
    for (const auto& cart : FirebaseDatabaseManager::CartItemDatabase().List)
        if (cart && cart->UserId == userId) return cart;
    return nullptr;
}

class ManagerOrderServices final : public IOrderServices {
public:
    Lines CartLines() override {
        auto cart = UserCart();
        return cart ? cart->ItemDataList : Lines{};
    }

    void EmptyCart(std::function<void()> onEmptied) override {
        auto cart = UserCart();
        auto* database = FirebaseDatabaseManager::Instance();
        if (!cart || !database) {
            if (onEmptied) onEmptied();
            return;
        }
        cart->Clear();
        database->SaveToDatabase(*cart, [onEmptied = std::move(onEmptied)](const engine::Task<>&) {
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

// The customer's orders: read and heard only through the query on UserId,
// the one view of OrderData the access rules give a customer.

#include <gtest/gtest.h>

#include "app/Bases/NativeMessage.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "backend_fixture.h"

using testing_app::BackendTestRun;

namespace {

// The default status is 0. The test later writes 1 for the same order, which reads back as
// OnProcess.
nlohmann::json Order(const std::string& id, const std::string& userId, int status = 0) {
    return {{"OrderId", id}, {"UserId", userId}, {"OrderStatus", status}, {"Resi", ""}, {"CreatedOn", 1.7e12}};
}

} // namespace

TEST(OrderStore, LoadsAndHearsOnlyTheSignedInCustomersOrders) {
    BackendTestRun run;
    std::vector<std::string> dialogs;
    SetNativeMessagePresenter([&](const std::string& title, const std::string&, const std::string&) { dialogs.push_back(title); });
    run.InitializeDatabaseManager();
    std::string me = run.SignUp("orders@example.com");
    // Number 2 is written before number 1, so the order asserted below cannot come from the order
    // of writing. The third order belongs to another user: three are stored and two must arrive.
    run.AdminPut("OrderData/OrderData0000000000000002", Order("OrderData0000000000000002", me));
    run.AdminPut("OrderData/OrderData0000000000000001", Order("OrderData0000000000000001", me));
    run.AdminPut("OrderData/OrderData0000000000000003", Order("OrderData0000000000000003", "someone-else"));

    auto& orders = FirebaseDatabaseManager::OrderDatabase();
    std::vector<std::pair<std::string, ChangeStatusEnum>> changes;
    orders.OnDatabaseChanged.AddListener([&](std::shared_ptr<OrderData> order, ChangeStatusEnum status) { changes.emplace_back(order->OrderId, status); });
    bool ready = false;
    orders.OnInitialized().AddListener([&] { ready = true; });
    orders.Initialize();
    // The answer comes from the backend after some time, so the run is pumped until the event
    // fires. The assert ends the test on a timeout, before the list is used.
    ASSERT_TRUE(run.PumpUntil([&] { return ready; }));
    // The title of a dialog explains a failed load; the condition keeps front() from being called
    // on an empty vector.
    EXPECT_TRUE(dialogs.empty()) << "the load was refused: " << (dialogs.empty() ? "" : dialogs.front());
    ASSERT_EQ(orders.List.size(), 2u);
    EXPECT_EQ(orders.List[0]->OrderId, "OrderData0000000000000001");
    EXPECT_EQ(orders.List[1]->OrderId, "OrderData0000000000000002");

    // The shop moves an order on: the listener of the query hears it.
    run.AdminPut("OrderData/OrderData0000000000000001", Order("OrderData0000000000000001", me, 1));
    // Must be an assert, because front() below needs at least one entry.
    ASSERT_TRUE(run.PumpUntil([&] { return !changes.empty(); }));
    EXPECT_EQ(changes.front().first, "OrderData0000000000000001");
    EXPECT_EQ(orders.List[0]->OrderStatus, OrderStatusEnum::OnProcess);
    // The presenter refers to the local vector of dialogs, so it is taken away before that vector
    // goes out of scope.
    SetNativeMessagePresenter(nullptr);
}

#include "app/Stores/OrderDatabase.h"

#include <utility>

#include "app/Bases/IBusyCover.h"
#include "app/Bases/IRecordStore.h"
#include "app/Bases/NativeMessage.h"
#include "app/Records/FunctionData.h"
#include "app/Records/IAccountSession.h"
#include "app/Stores/IOrderServices.h"
#include "app/Utilities/Utility.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

constexpr const char* kFailedTitle = "Order Gagal";

// Asked anew at each call; a listener already open keeps its earlier id.
std::string SignedInProfileId() { return RunService<IAccountSession>::Current().SignedInProfileId(); }

IOrderServices& Services() { return RunService<IOrderServices>::Current(); }

// The order was not stored: the cart is untouched, the cover goes and the
// customer learns why and that the choice is still there.
void ReportNotStored(const std::string& reason) {
    database_detail::CollectionError("OrderDatabase: the order was not stored: " + reason);
    ShowBusyCover(false);
    ShowNativeMessage(kFailedTitle, "Order belum tersimpan: " + reason + ".\nKeranjang anda masih utuh, silakan coba lagi.", "Ok");
}

// The id and creation time of a reply of "GenerateId"; nothing when the body
// is not such a record or its id names no single child.
std::shared_ptr<FunctionData> ReadIdReply(const std::string& body) {
    std::shared_ptr<FunctionData> reply;
    try {
        reply = engine::json::FromJsonText<FunctionData>(body);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!reply || !IsValidRecordKey(reply->Id)) return nullptr;
    return reply;
}

// Whether the order was stored after all: a save can fail after the order
// went in (its reply lost on the way), so before the customer hears that it
// failed, the order is read back. It counts as stored when the record there
// is this very order (its id, customer and creation time); the shop may have
// moved it on already. done runs once, in a later frame.
void ReadBackOrder(const std::shared_ptr<OrderData>& sent, std::function<void(bool stored)> done) {
    if (SignedInProfileId().empty()) return done(false); // nobody to read it as
    RunService<IRecordStore>::Current().Load(*sent, [sent, done = std::move(done)](const engine::Task<IRecordStore::Snapshot>* read) {
        if (!read || !read->IsCompletedSuccessfully() || !read->Result().Exists()) return done(false);
        std::shared_ptr<OrderData> stored;
        try {
            stored = engine::json::FromJsonText<OrderData>(read->Result().RawJson());
        } catch (const std::exception&) {
            return done(false);
        }
        done(stored && stored->OrderId == sent->OrderId && stored->UserId == sent->UserId && stored->CreatedOn == sent->CreatedOn);
    }, nullptr);
}

} // namespace

engine::Task<OrderDatabase::Snapshot> OrderDatabase::ReadNode(const DatabaseReference& node) {
    return node.OrderByChildEqualTo("UserId", SignedInProfileId());
}

std::shared_ptr<firebase::database::NodeListener> OrderDatabase::ListenToNode(const DatabaseReference& node) {
    return node.Listen("UserId", SignedInProfileId());
}

void OrderDatabase::AddData(std::string paymentMethod, std::string carrierMethod, int courierCost, std::string address,
                            std::string province, std::string city, std::string subdistrict, std::function<void()> onAddDataCompleted) {
    auto order = std::make_shared<OrderData>();
    order->UserId = SignedInProfileId();
    order->OrderStatus = OrderStatusEnum::Waiting;
    order->CartItemList = Services().CartLines();
    order->CourierCost = courierCost;
    order->Province = std::move(province);
    order->City = std::move(city);
    order->Subdistrict = std::move(subdistrict);
    order->Address = std::move(address);
    order->PaymentMethod = std::move(paymentMethod);
    order->CarrierMethod = std::move(carrierMethod);
    if (order->UserId.empty()) {
        ReportNotStored("tidak ada akun yang masuk");
        return;
    }
    if (order->CartItemList.empty()) {
        ReportNotStored("keranjang anda kosong");
        return;
    }

    engine::Ref<OrderDatabase> self(this);
    GenerateId([self, order, onAddDataCompleted = std::move(onAddDataCompleted)](const std::string& body) mutable {
        auto* orders = self.Get();
        if (!orders) return;
        auto reply = ReadIdReply(body);
        if (!reply) {
            ReportNotStored("server tidak memberi nomor order");
            return;
        }
        order->OrderId = reply->Id;
        order->CreatedOn = reply->CreatedOn;
        orders->OnOrderDataCreated(order, std::move(onAddDataCompleted));
    });
}

void OrderDatabase::OnOrderDataCreated(std::shared_ptr<OrderData> data, std::function<void()> onAddDataCompleted) {
    engine::Ref<OrderDatabase> self(this);
    auto stored = [self, data, onAddDataCompleted = std::move(onAddDataCompleted)] {
        Services().LogOrderCreated(data->OrderId);
        if (auto* orders = self.Get()) orders->List.push_back(data);
        Services().EmptyCart([onAddDataCompleted] {
            if (onAddDataCompleted) onAddDataCompleted();
        });
    };
    RunService<IRecordStore>::Current().Save(*data, [data, stored = std::move(stored)](const engine::Task<>& save) {
        if (save.IsCompletedSuccessfully()) return stored();
        std::string reason = save.IsCanceled() ? std::string("penyimpanan dibatalkan") : Utility::GetErrorString(save.Exception());
        ReadBackOrder(data, [stored, reason = std::move(reason)](bool standing) {
            if (standing) return stored();
            ReportNotStored(reason);
        });
    });
}

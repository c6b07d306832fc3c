/*
 * Keeps the signed-in customer's cart in memory in step with the stored one. A load picks that
 * cart out of List, or makes one with a generated id, and only then reports its end. The
 * operations that change the cart pass the same check for a cart, change UserCart in place and
 * hand it whole to Save. Pushed changes come in through FollowPushedChange, which uses the texts
 * noted by Save to tell this device's own writes from those of another device.
 */
#include "app/Stores/CartItemDatabase.h"

#include <algorithm>

#include "app/Bases/IBusyCover.h"
#include "app/Bases/IRecordStore.h"
#include "app/Bases/NativeMessage.h"
#include "app/Records/FunctionData.h"
#include "app/Records/IAccountSession.h"
#include "app/Utilities/Utility.h"
#include "engine/log/Debug.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

void LogError(const std::string& line) { engine::Debug::LogError("[CartItemDatabase] " + line); }

IAccountSession& Session() { return RunService<IAccountSession>::Current(); }

} // namespace

// Text that is not JSON, JSON that is not an object and fields that do not convert all end as
// nothing, so no exception leaves the reply callback in MakeUserCart.
std::optional<std::pair<std::string, double>> CartItemDatabase::ReadGeneratedId(const std::string& reply) {
    engine::json::Json parsed;
    try {
        parsed = engine::json::ParseText(reply);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!parsed.is_object()) return std::nullopt;
    FunctionData data;
    try {
        engine::json::FromJson(parsed, data);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The store orders (and keeps) only records whose id has a sort key.
    if (!IsValidRecordKey(data.Id) || !ComputeSortKey(data.Id).Key) return std::nullopt;
    return std::pair{data.Id, data.CreatedOn};
}

CartItemDatabase::CartItemDatabase() {
    // The hook is set once for the life of the store; until a load has picked a cart,
    // FollowPushedChange returns early because UserCart is null.
    OnDatabaseChanged.AddListener(this, [this](const Record& cart, ChangeStatusEnum status) { FollowPushedChange(cart, status); });
}

void CartItemDatabase::FollowPushedChange(const Record& cart, ChangeStatusEnum status) {
    // A removed cart stays the customer's: the next save stores it again.
    if (status != ChangeStatusEnum::Changed || !cart || !UserCart || cart == UserCart || cart->CartId != UserCart->CartId) return;
    // Changes arrive in the order they were stored. The echo of a write of
    // this device settles every older one; anything heard while such an echo
    // is still to come was stored before that write, which stands.
    const std::string text = engine::json::ToJsonText(*cart);
    // Writes are recognised by their whole JSON text, so this text must be taken before
    // TakeStoredCart removes lines from the record.
    auto heard = std::find(_unheardSaves.begin(), _unheardSaves.end(), text);
    const bool ownEcho = heard != _unheardSaves.end();
    // With A, B and C waiting, hearing B drops A and B and leaves C; the branch below then keeps
    // UserCart, since C is still to come.
    if (ownEcho) _unheardSaves.erase(_unheardSaves.begin(), std::next(heard));
    if (!_unheardSaves.empty()) {
        for (auto& record : List)
            if (record == cart) record = UserCart;
        return;
    }
    _lastHeard = text;
    TakeStoredCart(cart);
}

void CartItemDatabase::TakeStoredCart(const Record& cart) {
    // After this no line of the incoming cart is null, which is why the loop below tests only
    // before[i].
    std::erase_if(cart->ItemDataList, [](const Cart::Line& line) { return !line || !line->Data(); });
    const bool same = engine::json::ToJsonText(*cart) == engine::json::ToJsonText(*UserCart);
    if (!same) {
        // Lines that did not change stay the objects the screens hold.
        auto& before = UserCart->ItemDataList;
        auto& after = cart->ItemDataList;
        // Lines are paired by position: [A, B] in memory against a stored [A, B2] keeps the object
        // A and takes B2 as a new one.
        for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
            if (before[i] && engine::json::ToJsonText(*before[i]) == engine::json::ToJsonText(*after[i])) after[i] = before[i];
    }
    // When the contents are equal the old object stays, so pointers to it remain valid; List is
    // pointed at the same object either way, and listeners hear only of a real difference.
    const Record taken = same ? UserCart : cart;
    for (auto& record : List)
        if (record && record->CartId == taken->CartId) record = taken;
    if (same) return;
    UserCart = taken;
    OnUserCartChanged.Invoke();
}

void CartItemDatabase::LoadDatabase(std::function<void()> onDatabaseLoaded) {
    // From here until PickUserCart runs, cart operations are refused. Writes noted before the load
    // are forgotten too, so they cannot hold back changes heard after it.
    UserCart = nullptr;
    _unheardSaves.clear();
    _lastHeard.clear();
    engine::Ref<CartItemDatabase> self(this);
    Database::LoadDatabase([self, onDatabaseLoaded = std::move(onDatabaseLoaded)]() mutable {
        if (auto* store = self.Get()) store->PickUserCart(std::move(onDatabaseLoaded));
    });
}

void CartItemDatabase::AddDataList(const Snapshot& snapshot, std::vector<Record>& list) {
    Database::AddDataList(snapshot, list);
    for (auto& cart : list) {
        if (!cart) continue;
        std::erase_if(cart->ItemDataList, [](const Cart::Line& line) { return !line || !line->Data(); });
    }
}

void CartItemDatabase::PickUserCart(std::function<void()> onDatabaseLoaded) {
    const std::string profileId = Session().SignedInProfileId();
    UserCart = nullptr;
    if (!profileId.empty()) {
        // The first cart in List with this customer's id wins; later ones with the same id are
        // left alone.
        auto it = std::find_if(List.begin(), List.end(), [&](const Record& cart) { return cart && cart->UserId == profileId; });
        if (it != List.end()) UserCart = *it;
    }
    if (UserCart) _lastHeard = engine::json::ToJsonText(*UserCart);
    // Making a cart needs both a profile id and a signed-in user; without them the load ends with
    // no cart and raises no event.
    if (!UserCart && !profileId.empty() && Session().SignedInUser()) {
        // The callback moves on to MakeUserCart, so this path must return before the call below;
        // the event comes from the successful save instead.
        MakeUserCart(profileId, std::move(onDatabaseLoaded));
        return;
    }
    if (UserCart) OnUserCartChanged.Invoke();
    if (onDatabaseLoaded) onDatabaseLoaded();
}

void CartItemDatabase::MakeUserCart(const std::string& userId, std::function<void()> onDatabaseLoaded) {
    engine::Ref<CartItemDatabase> self(this);
    GenerateId([self, userId, onDatabaseLoaded = std::move(onDatabaseLoaded)](const std::string& reply) {
        auto* store = self.Get();
        if (!store) return;
        auto id = ReadGeneratedId(reply);
        if (!id) {
            // No cart without an id; the loading pass goes on and the next load tries again.
            LogError("The new cart got no id; the reply was: " + reply);
            if (onDatabaseLoaded) onDatabaseLoaded();
            return;
        }
        auto cart = std::make_shared<Cart>();
        cart->CartId = id->first;
        cart->CreatedOn = id->second;
        cart->UserId = userId;
        // UserCart has to be set before Save, which refuses to run without it. The outcome of the
        // save is ignored, so a failed write also lets the load end, with the cart kept in memory.
        store->UserCart = cart;
        store->Save([onDatabaseLoaded](bool) {
            if (onDatabaseLoaded) onDatabaseLoaded();
        });
    });
}

// True means refused: the callback has already run with false, so the caller must return at once
// without calling it again.
bool CartItemDatabase::RefuseWithoutCart(const OnCartSaved& callback, std::string_view operation) {
    if (UserCart) return false;
    LogError(std::string(operation) + " without a cart: the carts are not loaded");
    ShowNativeMessage("Cart", "Your cart is not ready yet. Please try again in a moment.", "OK");
    if (callback) callback(false);
    return true;
}

void CartItemDatabase::AddCart(const std::string& shopItemId, const std::shared_ptr<CartItemData>& data, std::span<const int> pieces,
                               OnCartSaved onAddDataCompleted) {
    if (RefuseWithoutCart(onAddDataCompleted, "Adding to the cart")) return;
    // A line that another device removed or changed meanwhile is no longer
    // in the cart: the choice made here comes back as a line of its own.
    if (data && UserCart->Contains(data)) data->Update(pieces);
    else UserCart->Add(std::make_shared<CartItemData>(shopItemId, pieces));
    Save(std::move(onAddDataCompleted));
}

void CartItemDatabase::RemoveCart(const std::shared_ptr<CartItemData>& data, OnCartSaved onCartRemoved) {
    if (RefuseWithoutCart(onCartRemoved, "Removing a cart line")) return;
    // The save follows whether or not the line was found, so onCartRemoved reports the write, not
    // the removal.
    UserCart->Remove(data);
    Save(std::move(onCartRemoved));
}

void CartItemDatabase::ClearCart(OnCartSaved onCartCleared) {
    if (RefuseWithoutCart(onCartCleared, "Emptying the cart")) return;
    UserCart->Clear();
    Save(std::move(onCartCleared));
}

void CartItemDatabase::Save(OnCartSaved onSaveCompleted) {
    if (RefuseWithoutCart(onSaveCompleted, "Saving the cart")) return;
    // The cover goes up only after the refusal check, because a refused save never reaches the
    // callback that takes it down.
    ShowBusyCover(true);
    // A write that changes nothing stored is not echoed.
    std::string text = engine::json::ToJsonText(*UserCart);
    if (text != _lastHeard) {
        // Noted before the write starts, so that an echo arriving ahead of the completion callback
        // is already recognised. The list holds at most 16 texts; a seventeenth pushes out the
        // oldest.
        _unheardSaves.push_back(text);
        if (_unheardSaves.size() > 16) _unheardSaves.pop_front();
    }
    engine::Ref<CartItemDatabase> self(this);
    // The text is captured by value because UserCart may have changed by the time the write ends,
    // and a failed write must take back exactly its own entry.
    RunService<IRecordStore>::Current().Save(*UserCart, [self, text, onSaveCompleted = std::move(onSaveCompleted)](const engine::Task<>& write) {
        const bool saved = write.IsCompletedSuccessfully();
        auto* store = self.Get();
        if (!saved) LogError("The cart was not saved: " + (write.IsCanceled() ? std::string("Cancelled") : Utility::GetErrorString(write)));
        else if (store) store->OnUserCartChanged.Invoke();
        // A refused write is not echoed.
        if (store && !saved)
            if (auto it = std::find(store->_unheardSaves.begin(), store->_unheardSaves.end(), text); it != store->_unheardSaves.end())
                store->_unheardSaves.erase(it);
        // This and the cover's removal do not depend on the store still existing, so the screen is
        // released even when the store has gone.
        if (onSaveCompleted) onSaveCompleted(saved);
        ShowBusyCover(false);
    });
}

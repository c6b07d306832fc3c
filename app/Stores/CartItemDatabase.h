#pragma once
// The carts: the synchronised collection of the node Cart. A load reads the
// carts of every customer (the detail screen subtracts what others hold from
// the stock), picks the signed-in customer's cart as UserCart and, when the
// customer has none yet, makes one and stores it before the load reports
// its end. Lines whose article left the catalogue are dropped in memory
// after a load; the next save stores the cart without them.
//
// The user's cart follows what another device of the same customer stores:
// a pushed change of that cart becomes UserCart (lines that did not change
// stay the very objects the screens hold). A change stored before a write
// of this device, heard while that write's echo is still to come, is not
// taken: the write stands.
//
// The operations that change the cart work on UserCart and store it whole.
// Without a user cart (before the carts are loaded, or when the new cart got
// no id) they change nothing, tell the customer that the cart is not ready
// and call back with false.

#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "app/Bases/Database.h"
#include "app/Records/Cart.h"
#include "engine/events/ListenerList.h"

class CartItemDatabase : public Database<Cart> {
public:
    // Hears whether the cart was stored.
    using OnCartSaved = std::function<void(bool saved)>;

    // The signed-in customer's cart; nothing until a load after a sign-in
    // has found or made it. A made cart is not in List.
    std::shared_ptr<Cart> UserCart;
    // Raised when a load has picked the user's cart and after every
    // successful save: the cart counter and the cart screen follow it.
    engine::ListenerList<> OnUserCartChanged;

    CartItemDatabase();

    std::string_view ClassName() const override { return "CartItemDatabase"; }
    std::string_view DisplayName() const override { return "your cart"; }

    // The base load, followed by picking (or making) the user's cart;
    // onDatabaseLoaded hears the end only once a made cart has been stored
    // (or could not be made or stored).
    void LoadDatabase(std::function<void()> onDatabaseLoaded) override;
    // The base behaviour, then every cart drops the lines whose article is
    // not in the catalogue.
    void AddDataList(const Snapshot& snapshot, std::vector<Record>& list) override;

    // Updates the line data when it is given, else appends a new line for the
    // article (a second choice of one article is a second line); then saves.
    // A given line that is no longer in the cart is appended as a new line.
    // pieces[i] belongs to the article's i-th size.
    void AddCart(const std::string& shopItemId, const std::shared_ptr<CartItemData>& data, std::span<const int> pieces,
                 OnCartSaved onAddDataCompleted);
    // Removes that very line (its first occurrence), then saves.
    void RemoveCart(const std::shared_ptr<CartItemData>& data, OnCartSaved onCartRemoved);
    // Removes every line, then saves (an order has been made from the cart).
    void ClearCart(OnCartSaved onCartCleared);
    // Stores UserCart whole under the busy cover; a failed write is logged
    // and the cart in memory keeps the change. onSaveCompleted runs before
    // the cover goes.
    void Save(OnCartSaved onSaveCompleted);

    // The id the reply of "GenerateId" carries; nothing when the reply is no
    // id record, or its id names no single child or has no sort key.
    static std::optional<std::pair<std::string, double>> ReadGeneratedId(const std::string& reply);

private:
    void PickUserCart(std::function<void()> onDatabaseLoaded);
    void MakeUserCart(const std::string& userId, std::function<void()> onDatabaseLoaded);
    // Without a user cart: the customer is told, nothing changes.
    bool RefuseWithoutCart(const OnCartSaved& callback, std::string_view operation);
    void FollowPushedChange(const Record& cart, ChangeStatusEnum status);
    // The stored state of the user's cart becomes UserCart (see above).
    void TakeStoredCart(const Record& cart);

    // The texts of this device's writes whose echo is still to come, oldest first.
    std::deque<std::string> _unheardSaves;
    // The user's cart as last heard from the database.
    std::string _lastHeard;
};

#pragma once
// One customer doing over the wire what the app does: sign up, read the
// catalogue, open the catalogue stream and its order stream (the query on
// UserId), read the carts, ask ids, write a cart and change it three times,
// write an order, empty the cart, then wait on its order stream until the
// shop has moved the order on twice.

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/http/EventStreamParser.h"
#include "platform/http/HttpClient.h"

namespace load {

class Worker;

class Customer {
public:
    Customer(Worker& worker, int number, double startSeconds);

    void Start();
    // The shop sent this state for the order at that time (worker seconds).
    void ShopSent(int state, double atSeconds);
    // The backend acknowledged the order in this state.
    void Acknowledged(int state) { AckedState = state; }
    // Drops the streams (done, failed or the run ended).
    void CloseStreams();

    const int Number;
    const double StartSeconds;
    bool Finished = false;
    std::string OrderId; // once the backend acknowledged it
    int AckedState = -1;

private:
    struct Listen {
        std::string name;
        std::string url;
        platform::HttpStream stream;
        platform::EventStreamParser parser;
        bool opened = false; // its first put arrived once
    };
    void SignUp();
    void ReadCatalogue();
    void OpenStreams();
    void Open(Listen& listen);
    void OnEvent(Listen& listen, const platform::ServerEvent& event);
    void OnOrderChange(const std::string& path, const nlohmann::json& data, bool patch);
    void SeenState(int state);
    void StreamsOpened();
    void ReadCarts();
    void NewCart();
    void WriteCart(int round);
    void NewOrder();
    void WriteOrder();
    void EmptyCart();
    void MaybeDone();

    std::string Auth() const; // "auth=<token>"
    std::string CartBody(int pieces) const;

    Worker& _worker;
    std::string _token;
    std::string _uid;
    std::string _itemId;
    std::string _size;
    std::string _cartId;
    double _cartCreatedOn = 0;
    std::string _orderId;
    double _orderCreatedOn = 0;
    Listen _catalogue;
    Listen _orders;
    double _streamsAskedAt = 0;
    bool _flowDone = false; // every request of the flow is answered
    bool _readingCarts = false;
    int _seenState = -1;
    bool _reconnected = false; // the order stream was opened again since the last state seen
    std::map<int, double> _shopSentAt;
};

} // namespace load

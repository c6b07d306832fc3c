#include "bench/load/Customer.h"

#include <nlohmann/json.hpp>

#include "bench/load/Worker.h"

namespace load {

using platform::HttpRequest;
using platform::HttpResponse;
using Json = nlohmann::json;

namespace {

constexpr const char* kApiKey = "local-api-key";
constexpr const char* kJson = "application/json";

Json Body(const HttpResponse& response) { return Json::parse(response.Body, nullptr, false); }

// The elements of a stored list, which comes back as an array or, with gaps,
// as an object keyed by index.
std::vector<const Json*> Elements(const Json& list) {
    std::vector<const Json*> out;
    if (list.is_array() || list.is_object())
        for (const auto& element : list) out.push_back(&element);
    return out;
}

std::optional<int> StateOf(const Json& order) {
    if (!order.is_object()) return std::nullopt;
    auto it = order.find("OrderStatus");
    if (it == order.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<int>();
}

} // namespace

Customer::Customer(Worker& worker, int number, double startSeconds)
    : Number(number), StartSeconds(startSeconds), _worker(worker) {}

void Customer::Start() { SignUp(); }

std::string Customer::Auth() const { return "auth=" + platform::UrlEncode(_token); }

void Customer::CloseStreams() {
    _catalogue.stream.Close();
    _orders.stream.Close();
}

void Customer::SignUp() {
    Json body = {{"email", "customer" + std::to_string(Number) + "-" + _worker.RunTag() + "@load.example"},
                 {"password", "launch-day-" + std::to_string(Number)},
                 {"returnSecureToken", true}};
    _worker.Call(*this, "sign-up",
                 HttpRequest::Post(_worker.Url() + "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=" + kApiKey,
                                   body.dump(), kJson),
                 [this](const HttpResponse& response) {
                     Json reply = Body(response);
                     if (!reply.is_object() || !reply.contains("idToken") || !reply.contains("localId"))
                         return _worker.Fail(*this, "sign-up: reply without a token");
                     _token = reply["idToken"].get<std::string>();
                     _uid = reply["localId"].get<std::string>();
                     ReadCatalogue();
                 });
}

void Customer::ReadCatalogue() {
    _worker.Call(*this, "read the catalogue", HttpRequest::Get(_worker.Url() + "/ShopItemData.json?" + Auth()),
                 [this](const HttpResponse& response) {
                     Json catalogue = Body(response);
                     for (const Json* item : Elements(catalogue)) {
                         if (!item->is_object() || !item->contains("ItemId") || !item->contains("SizeQuantity"))
                             continue;
                         for (const Json* size : Elements((*item)["SizeQuantity"])) {
                             if (!size->is_object() || !size->contains("Size")) continue;
                             _itemId = (*item)["ItemId"].get<std::string>();
                             _size = (*size)["Size"].get<std::string>();
                             break;
                         }
                         // Customers spread over the catalogue, as people do.
                         if (!_itemId.empty() && (Number % 3 == 0 || item == Elements(catalogue).back())) break;
                     }
                     if (_itemId.empty()) return _worker.Fail(*this, "read the catalogue: no article with a size");
                     OpenStreams();
                 });
}

void Customer::OpenStreams() {
    _catalogue.name = "catalogue";
    _catalogue.url = _worker.Url() + "/ShopItemData.json?" + Auth();
    _orders.name = "orders";
    _orders.url = _worker.Url() + "/OrderData.json?orderBy=" + platform::UrlEncode("\"UserId\"") +
                  "&equalTo=" + platform::UrlEncode(Json(_uid).dump()) + "&" + Auth();
    _streamsAskedAt = _worker.Now();
    Open(_catalogue);
    Open(_orders);
}

void Customer::Open(Listen& listen) {
    if (Finished) return;
    listen.parser.Reset();
    HttpRequest request = HttpRequest::Get(listen.url).WithHeader("Accept", "text/event-stream");
    platform::StreamHandlers handlers;
    handlers.OnOpen = [this, &listen](const HttpResponse& head) {
        if (head.Status != 200) _worker.Fail(*this, "open the " + listen.name + " stream: status " + std::to_string(head.Status));
    };
    handlers.OnChunk = [this, &listen](std::string_view chunk) {
        for (const auto& event : listen.parser.Feed(chunk)) {
            if (Finished) return;
            OnEvent(listen, event);
        }
    };
    handlers.OnEnd = [this, &listen](const HttpResponse&) {
        if (Finished) return;
        // The backend went away: the app listens again after a second.
        ++_worker.Stats().StreamReconnects;
        if (&listen == &_orders) _reconnected = true;
        _worker.After(1, [this, &listen] { Open(listen); });
    };
    listen.stream = _worker.Http().OpenStream(std::move(request), std::move(handlers), 0);
}

void Customer::OnEvent(Listen& listen, const platform::ServerEvent& event) {
    if (event.Event == "keep-alive") return;
    if (event.Event == "cancel" || event.Event == "auth_revoked")
        return _worker.Fail(*this, "the " + listen.name + " stream was ended: " + event.Event);
    if (event.Event != "put" && event.Event != "patch") return;
    if (!listen.opened) {
        listen.opened = true;
        if (_catalogue.opened && _orders.opened && _cartId.empty() && !_readingCarts) {
            _worker.Stats().Steps["open the two streams"].Add((_worker.Now() - _streamsAskedAt) * 1000);
            _readingCarts = true;
            ReadCarts();
        }
    }
    if (&listen != &_orders) return;
    Json frame = Json::parse(event.Data, nullptr, false);
    if (!frame.is_object() || !frame.contains("path") || !frame.contains("data")) return;
    OnOrderChange(frame["path"].get<std::string>(), frame["data"], event.Event == "patch");
}

void Customer::OnOrderChange(const std::string& path, const Json& data, bool patch) {
    if (_orderId.empty()) return;
    const std::string mine = "/" + _orderId;
    std::optional<int> state;
    if (path == "/") {
        if (data.is_object() && data.contains(_orderId)) state = StateOf(data[_orderId]);
        if (patch && data.is_object() && data.contains(_orderId + "/OrderStatus") &&
            data[_orderId + "/OrderStatus"].is_number_integer())
            state = data[_orderId + "/OrderStatus"].get<int>();
    } else if (path == mine) {
        state = StateOf(data);
    } else if (path == mine + "/OrderStatus" && data.is_number_integer()) {
        state = data.get<int>();
    }
    if (state) SeenState(*state);
}

void Customer::SeenState(int state) {
    if (state <= _seenState) return;
    // States skipped while the stream stayed connected were lost on the way.
    if (!_reconnected) _worker.Stats().MissedStates += state - _seenState - 1;
    _reconnected = false;
    _seenState = state;
    if (auto sent = _shopSentAt.find(state); sent != _shopSentAt.end())
        _worker.Stats().ShopToCustomer.Add((_worker.Now() - sent->second) * 1000);
    MaybeDone();
}

void Customer::ShopSent(int state, double atSeconds) { _shopSentAt[state] = atSeconds; }

void Customer::ReadCarts() {
    _worker.Call(*this, "read the carts", HttpRequest::Get(_worker.Url() + "/Cart.json?" + Auth()),
                 [this](const HttpResponse&) { NewCart(); });
}

void Customer::NewCart() {
    _worker.Call(*this, "ask an id",
                 HttpRequest::Get(_worker.Url() + "/functions/GenerateId?text=Cart")
                     .WithHeader("Authorization", "Bearer " + _token),
                 [this](const HttpResponse& response) {
                     Json reply = Body(response);
                     if (!reply.is_object() || !reply.contains("Id")) return _worker.Fail(*this, "ask an id: no id");
                     _cartId = reply["Id"].get<std::string>();
                     _cartCreatedOn = reply.value("CreatedOn", 0.0);
                     WriteCart(0);
                 });
}

std::string Customer::CartBody(int pieces) const {
    Json cart = {{"CartId", _cartId}, {"UserId", _uid}, {"CreatedOn", _cartCreatedOn}, {"ItemDataList", Json::array()}};
    if (pieces > 0)
        cart["ItemDataList"].push_back(
            {{"ShopItemId", _itemId}, {"CartItemSizeList", Json::array({{{"Size", _size}, {"Total", pieces}}})}});
    return cart.dump();
}

// The first write puts one piece in the cart; three changes raise it.
void Customer::WriteCart(int round) {
    _worker.Call(*this, round == 0 ? "write a cart" : "change a cart",
                 HttpRequest::Put(_worker.Url() + "/Cart/" + _cartId + ".json?" + Auth(), CartBody(round + 1), kJson),
                 [this, round](const HttpResponse&) {
                     if (round < 3) return WriteCart(round + 1);
                     NewOrder();
                 });
}

void Customer::NewOrder() {
    _worker.Call(*this, "ask an id",
                 HttpRequest::Get(_worker.Url() + "/functions/GenerateId?text=OrderData")
                     .WithHeader("Authorization", "Bearer " + _token),
                 [this](const HttpResponse& response) {
                     Json reply = Body(response);
                     if (!reply.is_object() || !reply.contains("Id")) return _worker.Fail(*this, "ask an id: no id");
                     _orderId = reply["Id"].get<std::string>();
                     _orderCreatedOn = reply.value("CreatedOn", 0.0);
                     WriteOrder();
                 });
}

void Customer::WriteOrder() {
    Json order = {{"OrderStatus", 0},
                  {"OrderId", _orderId},
                  {"UserId", _uid},
                  {"Resi", ""},
                  {"PaymentMethod", "Bank transfer"},
                  {"CarrierMethod", "Regular service"},
                  {"CreatedOn", _orderCreatedOn},
                  {"Province", "Jawa Barat"},
                  {"Address", "Jalan Merdeka " + std::to_string(Number)},
                  {"City", "Bandung"},
                  {"Subdistrict", "Sumur Bandung"},
                  {"CourierCost", 18000},
                  {"CartItemList", Json::array({{{"ShopItemId", _itemId},
                                                 {"CartItemSizeList", Json::array({{{"Size", _size}, {"Total", 4}}})}}})},
                  {"indexOn", "UserId"}};
    _worker.Call(*this, "write an order",
                 HttpRequest::Put(_worker.Url() + "/OrderData/" + _orderId + ".json?" + Auth(), order.dump(), kJson),
                 [this](const HttpResponse&) {
                     OrderId = _orderId;
                     Acknowledged(0);
                     _worker.ShopMovesOn(*this, _orderId);
                     EmptyCart();
                 });
}

void Customer::EmptyCart() {
    _worker.Call(*this, "empty a cart",
                 HttpRequest::Put(_worker.Url() + "/Cart/" + _cartId + ".json?" + Auth(), CartBody(0), kJson),
                 [this](const HttpResponse&) {
                     _flowDone = true;
                     MaybeDone();
                 });
}

void Customer::MaybeDone() {
    if (_flowDone && _seenState >= 2) _worker.Finish(*this);
}

} // namespace load

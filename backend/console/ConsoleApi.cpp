/*
 * Answers the console's calls: AnswerApi picks a handler by the first path segment, the number of
 * segments and the method, and the handler reads or writes the shop through ShopAccess. The order
 * and item lists come from the cached nodes of shop.Node, while a handler that changes an existing
 * order or item reads that record with data.Read before it writes. Bad input goes back as an
 * ApiError reply, not as an exception. A ShopDataError is left to pass through the handlers and is
 * caught once, in AnswerApi.
 */
#include "backend/console/ConsoleApi.h"

#include <algorithm>
#include <charconv>

#include "backend/accounts/AccountStore.h"
#include "backend/console/CatalogueEdits.h"
#include "backend/console/OrderViews.h"
#include "backend/console/PictureCheck.h"
#include "backend/database/DbPath.h"
#include "backend/storage/StorageService.h"

namespace backend::console {

using nlohmann::json;

namespace {

// Takes the whole text as a decimal number or gives nothing. "12" gives 12 and "-5" gives -5;
// "12a" is refused because reading stops before the end, and a value too large for long long
// because from_chars reports an error.
std::optional<long long> Number(const std::string* text) {
    if (!text || text->empty()) return std::nullopt;
    long long value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

// The body as a JSON object; nothing (and *refusal set) when it is not one.
std::optional<json> ObjectBody(const HttpRequest& request, HttpResponse* refusal) {
    // With exceptions turned off, parse returns a discarded value for broken JSON. That is not an
    // object, so it is refused in the same way as an array or a bare number.
    json body = json::parse(request.body, nullptr, false);
    if (body.is_object()) return body;
    *refusal = ApiError(400, "the request is not a JSON object");
    return std::nullopt;
}

// Gives an empty string for a missing key, a value that is not a string and a record that is not
// an object, so callers may pass a null record without checking it first.
std::string Text(const json& record, const char* key) {
    if (!record.is_object()) return "";
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : "";
}

// A wrong state is refused, since ignoring it would list orders the page did not ask for. An
// unreadable offset or limit just leaves the default of OrderQuery in place.
HttpResponse Orders(ShopAccess& shop, const HttpRequest& request) {
    OrderQuery query;
    if (const std::string* state = request.Query("state"); state && !state->empty()) {
        auto n = Number(state);
        if (!n || *n < 0 || *n >= kOrderStateCount) return ApiError(400, "state is 0, 1, 2 or 3");
        query.state = static_cast<int>(*n);
    }
    if (const std::string* q = request.Query("q")) query.search = *q;
    // Numbers out of range are pulled into it: offset -5 becomes 0, as the cast to an unsigned
    // type would make it huge, and limit 0 becomes 1.
    if (auto offset = Number(request.Query("offset"))) query.offset = static_cast<std::size_t>(std::max(0LL, *offset));
    if (auto limit = Number(request.Query("limit"))) query.limit = static_cast<std::size_t>(std::clamp(*limit, 1LL, static_cast<long long>(kMaxOrderPage)));
    return JsonReply(200, ListOrders(shop.Node("OrderData"), shop.Node("ProfileData"), shop.Node("ShopItemData"), query));
}

HttpResponse Order(ShopAccess& shop, const std::string& id) {
    json order = shop.data.Read("/OrderData/" + id);
    if (!order.is_object()) return ApiError(404, "no order " + id);
    // UserId comes from the stored order, so it must pass as a key before it becomes part of a
    // path. Without a usable one the order is shown with a null profile.
    const json profile = database::IsValidKey(Text(order, "UserId")) ? shop.data.Read("/ProfileData/" + Text(order, "UserId")) : json();
    return JsonReply(200, OrderDetail(id, order, profile, shop.Node("ShopItemData")));
}

// With state 1 stored, a request for 2 is written, a request for 1 is answered as done without a
// write, and a request for 3 gets 409. An order for which OrderState gives nothing cannot be
// moved.
HttpResponse MoveOrder(ShopAccess& shop, const HttpRequest& request, const std::string& id) {
    HttpResponse refusal;
    auto body = ObjectBody(request, &refusal);
    if (!body) return refusal;
    auto wanted = body->find("state");
    if (wanted == body->end() || !wanted->is_number_integer()) return ApiError(400, "state is the number of the next state");
    json order = shop.data.Read("/OrderData/" + id);
    if (!order.is_object()) return ApiError(404, "no order " + id);
    const auto current = OrderState(order);
    const long long next = wanted->get<long long>();
    if (current && *current == next) return JsonReply(200, {{"state", next}}); // a repeated click
    // One step on from what is stored: a page that shows an old state cannot skip one.
    if (!current || next != *current + 1 || next >= kOrderStateCount)
        return ApiError(409, "the order is not in the state before that one (it may have moved on meanwhile)");
    // Sends the changed field alone, not the order read above, so that a field someone else has
    // changed since then is not put back to its old value.
    shop.data.Update("/OrderData/" + id, {{"OrderStatus", next}});
    return JsonReply(200, {{"state", next}});
}

HttpResponse EnterWaybill(ShopAccess& shop, const HttpRequest& request, const std::string& id) {
    HttpResponse refusal;
    auto body = ObjectBody(request, &refusal);
    if (!body) return refusal;
    std::string number = Text(*body, "resi");
    // Trims blanks and tabs at both ends. If the text holds nothing else, the first erase gets
    // npos and empties it; the second search then gives npos too, and npos + 1 wraps to 0, which
    // is a valid position in an empty string.
    number.erase(0, number.find_first_not_of(" \t"));
    number.erase(number.find_last_not_of(" \t") + 1);
    if (std::string problem = WaybillProblem(number); !problem.empty()) return ApiError(400, problem);
    if (!shop.data.Read("/OrderData/" + id).is_object()) return ApiError(404, "no order " + id);
    shop.data.Update("/OrderData/" + id, {{"Resi", number}});
    return JsonReply(200, {{"resi", number}});
}

// An empty id adds an item, any other id replaces the fields of a stored one. The picture address
// is not taken from the edit, so it is carried over from the stored record; otherwise saving the
// form would lose the picture. A new item has an empty address until StorePicture enters one.
HttpResponse SaveItem(ShopAccess& shop, const HttpRequest& request, std::string id) {
    HttpResponse refusal;
    auto body = ObjectBody(request, &refusal);
    if (!body) return refusal;
    std::string iconUrl;
    const bool adding = id.empty();
    if (adding) {
        id = NextItemId(shop.Node("ShopItemData"));
    } else {
        json stored = shop.data.Read("/ShopItemData/" + id);
        if (!stored.is_object()) return ApiError(404, "no item " + id);
        iconUrl = Text(stored, "ItemIconUrl");
    }
    ItemEdit edit = MakeItemRecord(id, *body, iconUrl);
    if (!edit.problem.empty()) return ApiError(400, edit.problem);
    // The record is an ordered_json; dumping and parsing it turns it into plain json.
    shop.data.Set("/ShopItemData/" + id, json::parse(edit.record.dump()));
    return JsonReply(adding ? 201 : 200, {{"id", id}});
}

HttpResponse RemoveItem(ShopAccess& shop, const std::string& id) {
    // Looked up first so that an unknown or already removed item is answered with 404 and not as a
    // success.
    if (!shop.data.Read("/ShopItemData/" + id).is_object()) return ApiError(404, "no item " + id);
    shop.data.Set("/ShopItemData/" + id, nullptr);
    return JsonReply(200, {{"id", id}});
}

// An empty contentType is the sign of a refused picture. The item must exist before the object is
// stored, so an unknown id leaves no picture behind, and the address is entered last, when the
// object it leads to is in storage.
HttpResponse StorePicture(ShopAccess& shop, const HttpRequest& request, const std::string& id) {
    PictureVerdict picture = CheckPicture(request.body);
    if (picture.contentType.empty()) return ApiError(400, picture.problem);
    if (!shop.data.Read("/ShopItemData/" + id).is_object()) return ApiError(404, "no item " + id);
    // Catalogue pictures keep their one place whatever their kind; the stored type tells it.
    storage::ObjectRecord stored = shop.storage.PutObject("ShopItemData/" + id + "/icon.jpg", request.body, picture.contentType);
    const std::string url = shop.storage.DownloadUrl(stored, "");
    shop.data.Update("/ShopItemData/" + id, {{"ItemIconUrl", url}});
    return JsonReply(200, {{"iconUrl", url}, {"width", picture.width}, {"height", picture.height}});
}

// Shows each conversation by its last line, so each must hold at least one. newestFirst keeps
// pointers to the keys inside conversations, which therefore has to stay alive and unchanged until
// the list is built.
HttpResponse Chats(ShopAccess& shop) {
    auto conversations = admin::Conversations(shop.data);
    std::vector<std::pair<std::int64_t, const std::string*>> newestFirst;
    for (const auto& [customer, conversation] : conversations)
        newestFirst.emplace_back(admin::SentMicros(conversation.lines.back().id), &customer);
    std::stable_sort(newestFirst.begin(), newestFirst.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const json& profiles = shop.Node("ProfileData");
    json list = json::array();
    for (const auto& [sentMicros, customer] : newestFirst) {
        const admin::Conversation& conversation = conversations.at(*customer);
        const admin::ChatLine& last = conversation.lines.back();
        // The const operator[] must not be used with a missing key, hence the contains check. A
        // customer without a profile is listed with a null one.
        const json profile = profiles.is_object() && profiles.contains(*customer) ? profiles[*customer] : json();
        // SentMicros counts microseconds and lastAt milliseconds: 1700000000123456 is sent as
        // 1700000000123.
        list.push_back({{"customer", *customer},
                        {"name", admin::CustomerName(profile, *customer)},
                        {"unread", conversation.unread},
                        {"lastText", admin::ChatText(last.message)},
                        {"lastFromShop", last.fromShop},
                        {"lastAt", sentMicros / 1000}});
    }
    return JsonReply(200, list);
}

HttpResponse Conversation(ShopAccess& shop, const std::string& customer) {
    const json profile = shop.data.Read("/ProfileData/" + customer);
    auto conversations = admin::Conversations(shop.data);
    auto it = conversations.find(customer);
    // Either one is enough: a profile without messages gives an empty conversation, and messages
    // without a profile are still shown.
    if (!profile.is_object() && it == conversations.end()) return ApiError(404, "no customer " + customer);
    json lines = json::array();
    if (it != conversations.end()) {
        for (const auto& line : it->second.lines)
            lines.push_back({{"id", line.id},
                             {"text", admin::ChatText(line.message)},
                             {"fromShop", line.fromShop},
                             {"senderName", Text(line.message, "senderName")},
                             {"sentAt", admin::SentMicros(line.id) / 1000}});
        // This GET also writes: showing the conversation marks it read, up to the last line listed
        // here. Nothing is written when no line is unread.
        if (it->second.unread > 0) admin::MarkChatRead(shop.data, customer, it->second.lines.back().id);
    }
    return JsonReply(200, {{"customer", customer},
                           {"name", admin::CustomerName(profile, customer)},
                           {"canReply", !Text(profile, "MessengerRegistrationToken").empty()},
                           {"lines", std::move(lines)}});
}

HttpResponse Reply(ShopAccess& shop, const HttpRequest& request, const std::string& customer) {
    HttpResponse refusal;
    auto body = ObjectBody(request, &refusal);
    if (!body) return refusal;
    const std::string text = Text(*body, "text");
    if (std::string problem = admin::ChatReplyProblem(text); !problem.empty()) return ApiError(400, problem);
    // An empty messageId is the sign that the reply was not sent; the error then becomes the text
    // of the 409.
    admin::ChatReplyOutcome sent = admin::SendChatReply(shop.data, shop.push, shop.sender, customer, text);
    if (sent.messageId.empty()) return ApiError(409, sent.error);
    return JsonReply(200, {{"id", sent.messageId}});
}

HttpResponse Mail(ShopAccess& shop) {
    json list = json::array();
    auto mails = accounts::ReadOutbox(shop.dataDir);
    // Walked backwards to put the newest mail first, which relies on ReadOutbox giving the oldest
    // first.
    for (auto it = mails.rbegin(); it != mails.rend(); ++it) list.push_back(json::parse(accounts::ToJson(*it).dump()));
    return JsonReply(200, list);
}

} // namespace

HttpResponse JsonReply(int status, const json& body) {
    return HttpResponse::Json(status, body.dump());
}

HttpResponse ApiError(int status, const std::string& text) {
    return JsonReply(status, {{"error", text}});
}

HttpResponse AnswerApi(ShopAccess& shop, const HttpRequest& request, const std::vector<std::string>& path) {
    const std::string& method = request.method;
    const std::size_t n = path.size();
    const std::string what = n > 0 ? path[0] : "";
    const std::string id = n > 1 ? path[1] : "";
    // Checked ahead of the handlers because they join the id into database paths, and StorePicture
    // into a storage path as well.
    if (n > 1 && !database::IsValidKey(id)) return ApiError(404, "no such thing: " + id);
    try {
        // A POST to orders/A1/state has n = 3 and ends in MoveOrder with the id A1. A known first
        // segment with the wrong method or number of segments matches no line below and falls
        // through to the 404 at the end.
        if (what == "orders") {
            if (n == 1 && method == "GET") return Orders(shop, request);
            if (n == 2 && method == "GET") return Order(shop, id);
            if (n == 3 && method == "POST" && path[2] == "state") return MoveOrder(shop, request, id);
            if (n == 3 && method == "POST" && path[2] == "resi") return EnterWaybill(shop, request, id);
        } else if (what == "items") {
            if (n == 1 && method == "GET") return JsonReply(200, ListItems(shop.Node("ShopItemData")));
            if (n == 1 && method == "POST") return SaveItem(shop, request, "");
            if (n == 2 && method == "PUT") return SaveItem(shop, request, id);
            if (n == 2 && method == "DELETE") return RemoveItem(shop, id);
            if (n == 3 && method == "POST" && path[2] == "picture") return StorePicture(shop, request, id);
        } else if (what == "chats") {
            if (n == 1 && method == "GET") return Chats(shop);
            if (n == 2 && method == "GET") return Conversation(shop, id);
            if (n == 3 && method == "POST" && path[2] == "reply") return Reply(shop, request, id);
        } else if (what == "mail") {
            if (n == 1 && method == "GET") return Mail(shop);
        }
    } catch (const admin::ShopDataError& e) {
        return ApiError(503, std::string("the shop's data cannot be reached: ") + e.what());
    }
    return ApiError(404, "no console call " + method + " " + request.path);
}

} // namespace backend::console

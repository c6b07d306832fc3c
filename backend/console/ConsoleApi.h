#pragma once
// The console's JSON calls below /console/api/, once the service has checked
// the session (and, for a change, its form token):
//
//   GET    orders?state=N&q=TEXT&offset=N&limit=N   a page of the orders (OrderViews)
//   GET    orders/ID                                one order with its lines
//   POST   orders/ID/state  {"state": N}            moves it on: N is the next state
//   POST   orders/ID/resi   {"resi": TEXT}          enters the waybill number
//   GET    items                                    the catalogue (CatalogueEdits)
//   POST   items            {fields}                adds an item: {"id"}
//   PUT    items/ID         {fields}                replaces an item's fields
//   DELETE items/ID                                 removes it
//   POST   items/ID/picture <JPEG or PNG bytes>     its picture, checked by content
//   GET    chats                                    the conversations, newest first
//   GET    chats/CUSTOMER                           one conversation (read then)
//   POST   chats/CUSTOMER/reply {"text": TEXT}      answers on the customer's device
//   GET    mail                                     the accounts' outbox, newest first
//
// A refusal is {"error": "<text a person can read>"} with its status.

#include <filesystem>
#include <string>
#include <vector>

#include "backend/admin/ShopChat.h"
#include "backend/console/NodeCache.h"
#include "backend/http/HttpMessage.h"

namespace backend::storage {
class StorageService;
}

namespace backend::console {

struct ShopAccess {
    admin::ShopData& data;
    admin::ShopPush& push;
    admin::ChatSender sender;
    storage::StorageService& storage; // service thread only
    std::filesystem::path dataDir;
    NodeCache& nodes; // "OrderData", "ProfileData", "ShopItemData"

    const nlohmann::json& Node(const std::string& topKey) {
        return nodes.Get(topKey, [this](const std::string& path) { return data.Read(path); });
    }
};

// path: the segments after /console/api/. Runs on the service thread.
HttpResponse AnswerApi(ShopAccess& shop, const HttpRequest& request, const std::vector<std::string>& path);

HttpResponse JsonReply(int status, const nlohmann::json& body);
HttpResponse ApiError(int status, const std::string& text);

} // namespace backend::console

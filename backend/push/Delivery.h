#pragma once
// What a device receives of a send request, in the order of its keys:
// "message_id" (empty here; the sender fills it in), "from", "data" (every
// entry as a text: strings as they are, anything else as its JSON) and
// "notification" when the request has one. The caller has checked that
// "data" and "notification" are objects when present.

#include <nlohmann/json.hpp>

namespace backend::push {

nlohmann::ordered_json MakeDelivery(const nlohmann::json& request);

} // namespace backend::push

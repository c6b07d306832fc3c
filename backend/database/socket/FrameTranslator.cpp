/*
 * Rewrites a put or patch frame of the hub as a JSON message for a socket client and keeps the
 * last one, so that listeners with the same frame, path and tag share it.
 */
#include "backend/database/socket/FrameTranslator.h"

#include "backend/database/JsonValue.h"

namespace backend::database {

// For "/a/b" and "/c" this gives "a/b/c"; the root with "/" gives an empty path.
std::string WirePath(const std::string& listenPath, const std::string& relative) {
    std::string path = listenPath == "/" ? "" : listenPath;
    if (relative != "/") path += relative;
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    return path;
}

std::shared_ptr<const std::string> FrameTranslator::DataMessage(const std::shared_ptr<const std::string>& frame,
                                                                const FrameParts& parts,
                                                                const std::string& listenPath, std::int64_t tag) {
    // Compares the frame's address, not its text; holding _frame keeps that address from being
    // reused by another frame.
    if (frame == _frame && tag == _tag && listenPath == _listenPath) return _message;
    Json relative = Json::parse(parts.pathJson, nullptr, false);
    if (!relative.is_string()) return nullptr;
    std::string message = "{\"t\":\"d\",\"d\":{\"a\":\"";
    message += parts.event == "patch" ? 'm' : 'd';
    message += "\",\"b\":{\"p\":";
    message += Json(WirePath(listenPath, relative.get_ref<const std::string&>())).dump();
    message += ",\"d\":";
    // Already JSON text, so it goes in without being parsed.
    message += parts.data;
    if (tag != 0) {
        message += ",\"t\":";
        message += std::to_string(tag);
    }
    message += "}}}";
    _frame = frame;
    _listenPath = listenPath;
    _tag = tag;
    _message = std::make_shared<const std::string>(std::move(message));
    return _message;
}

} // namespace backend::database

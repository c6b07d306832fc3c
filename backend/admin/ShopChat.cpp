/*
 * Turns the flat records under /Message into one sorted conversation per customer, and sends the
 * shop's answers. Unread messages are found by comparing the time inside each message id with the
 * id kept at /ShopChatRead/<customer>, which MarkChatRead sets. SendChatReply stores the answer,
 * pushes it, and removes it again when the push does not confirm the same id. Nothing is kept
 * between calls: the data is read afresh through ShopData.
 */
#include "backend/admin/ShopChat.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "backend/database/DbPath.h"
#include "backend/push/PushToken.h"

namespace backend::admin {

using nlohmann::json;

namespace {

// Records may have any shape, so a missing key, a value that is not a string and a record that is
// no object all give an empty text.
std::string Text(const json& record, const char* key) {
    if (!record.is_object()) return "";
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : "";
}

std::string Lower(std::string text) {
    // tolower is undefined for negative values, which plain char can hold for bytes above 127,
    // hence the cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t count, bool* cut) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // With a count of 25, the cut falls at the first byte of the 26th character; 25 characters
        // or fewer come back whole.
        if (seen++ == count) {
            *cut = true;
            return text.substr(0, i);
        }
    }
    *cut = false;
    return text;
}

std::int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

ChatSender ChatSenderOf(const json& settings) {
    ChatSender sender;
    auto shop = settings.find("shop");
    if (shop == settings.end() || !shop->is_object()) return sender;
    // An empty name keeps the default of ChatSender.
    if (std::string name = Text(*shop, "name"); !name.empty()) sender.name = name;
    sender.pictureUrl = Text(*shop, "pictureUrl");
    return sender;
}

std::int64_t SentMicros(const std::string& id) {
    // The time is the 16 digits from the third character on: "0:1700000000000000" gives
    // 1700000000000000. Too short an id, or anything but a digit there, gives 0, which callers
    // take as no time.
    if (id.size() < 18 || id[0] < '0' || id[0] > '9') return 0;
    std::int64_t micros = 0;
    for (std::size_t i = 2; i < 18; ++i) {
        if (id[i] < '0' || id[i] > '9') return 0;
        micros = micros * 10 + (id[i] - '0');
    }
    return micros;
}

std::string ChatText(const json& message) {
    if (!message.is_object()) return "";
    auto data = message.find("data");
    return data != message.end() ? Text(*data, "message") : "";
}

std::string CustomerName(const json& profile, const std::string& id) {
    std::string name = Text(profile, "_userName");
    if (name.empty()) name = Text(profile, "_email");
    return name.empty() ? id : name;
}

std::map<std::string, Conversation> Conversations(ShopData& data) {
    std::map<std::string, Conversation> conversations;
    json messages = data.Read("/Message");
    if (!messages.is_object()) return conversations;
    for (const auto& [id, message] : messages.items()) {
        if (!message.is_object()) continue;
        const std::string from = Text(message, "from");
        const bool fromShop = from == kShopSender;
        // The shop's own messages belong to the customer they were sent to, all others to their
        // sender, so both sides meet in one conversation.
        const std::string customer = fromShop ? Text(message, "targetId") : from;
        if (customer.empty() || customer == "null") continue;
        conversations[customer].lines.push_back({id, message, fromShop});
    }
    json read = data.Read("/ShopChatRead");
    for (auto& [customer, conversation] : conversations) {
        auto& lines = conversation.lines;
        std::sort(lines.begin(), lines.end(), [](const ChatLine& a, const ChatLine& b) {
            const auto ta = SentMicros(a.id), tb = SentMicros(b.id);
            // Equal times are settled by the id, so the order is the same on every read.
            return ta != tb ? ta < tb : a.id < b.id;
        });
        // Without a read mark this is 0, and each customer message with a time counts as unread;
        // one without a time never does.
        const std::int64_t readUpTo = read.is_object() ? SentMicros(Text(read, customer.c_str())) : 0;
        for (const auto& line : lines)
            if (!line.fromShop && SentMicros(line.id) > readUpTo) ++conversation.unread;
    }
    return conversations;
}

std::string ChatCustomerId(ShopData& data, const std::string& who) {
    // A text without "@" is taken as an id and only checked as a database key, not looked up, so a
    // result does not prove that the customer exists.
    if (who.find('@') == std::string::npos) return database::IsValidKey(who) ? who : "";
    json profiles = data.Read("/ProfileData");
    if (profiles.is_object())
        for (const auto& [id, profile] : profiles.items())
            if (Lower(Text(profile, "_email")) == Lower(who)) return id;
    return "";
}

void MarkChatRead(ShopData& data, const std::string& customer, const std::string& newestId) {
    // Keeps the message id, not a time; Conversations takes the time out of it again.
    data.Set("/ShopChatRead/" + customer, newestId);
}

// Empty when the text can be sent. The length limit counts bytes, so letters outside ASCII use up
// more of it.
std::string ChatReplyProblem(const std::string& text) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "an answer needs a text";
    if (text.size() > kMaxChatText) return "an answer holds at most " + std::to_string(kMaxChatText) + " bytes";
    return "";
}

ChatReplyOutcome SendChatReply(ShopData& data, ShopPush& push, const ChatSender& sender, const std::string& customer,
                               const std::string& text) {
    // The id becomes part of a path, so an invalid key is never read; the null profile then ends
    // in the same "no customer" answer.
    const json profile = database::IsValidKey(customer) ? data.Read("/ProfileData/" + customer) : json();
    if (!profile.is_object()) return {"", "no customer " + customer};
    const std::string device = Text(profile, "MessengerRegistrationToken");
    if (device.empty())
        return {"", "customer " + customer + " has no device to reach yet (they have not signed in on one)"};
    bool cut = false;
    // Only the notification is shortened; the full text travels in data.
    const std::string start = FirstCharacters(text, 25, &cut);
    // The record's keys in the order the app writes its messages.
    nlohmann::ordered_json message;
    message["MessageId"] = push::MakeMessageId(NowMicros());
    message["data"] = {{"message", text}, {"sender", push.ShopToken()}};
    message["notification"] = {{"title", "New message from " + sender.name},
                               {"body", cut ? start + "..." : start},
                               {"icon", sender.pictureUrl}};
    message["to"] = device;
    message["from"] = kShopSender;
    message["senderName"] = sender.name;
    message["targetId"] = customer;
    const std::string id = message["MessageId"];
    const std::string path = "/Message/" + id;

    // Stored before the push, under the id the push must return.
    data.Set(path, json::parse(message.dump()));
    PushOutcome pushed = push.Push(json::parse(message.dump()));
    // An empty id and a different one both count as not delivered.
    if (pushed.messageId != id) {
        data.Set(path, nullptr); // what the customer never gets is not shown as sent
        return {"", "not delivered to " + customer + ": " +
                        (pushed.error.empty() ? "the push came back under another id" : pushed.error)};
    }
    // Answering also marks as read whatever the customer wrote up to the time in the answer's id.
    MarkChatRead(data, customer, id);
    return {id, ""};
}

} // namespace backend::admin

#include "backend/admin/ChatVerbs.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <ostream>

#include "backend/database/DbPath.h"
#include "backend/push/PushToken.h"

namespace backend::admin {

using nlohmann::json;

namespace {

std::string Text(const json& record, const char* key) {
    if (!record.is_object()) return "";
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : "";
}

std::string MessageText(const json& message) {
    auto data = message.find("data");
    return data != message.end() ? Text(*data, "message") : "";
}

// The send time an id carries ("0:" + 16 digits of microseconds + ...); 0 when it carries none.
std::int64_t SentMicros(const std::string& id) {
    if (id.size() < 18 || id[0] < '0' || id[0] > '9') return 0;
    std::int64_t micros = 0;
    for (std::size_t i = 2; i < 18; ++i) {
        if (id[i] < '0' || id[i] > '9') return 0;
        micros = micros * 10 + (id[i] - '0');
    }
    return micros;
}

std::string FormatMicros(std::int64_t micros) {
    if (micros <= 0) return "-";
    std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return buffer;
}

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t count, bool* cut) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen++ == count) {
            *cut = true;
            return text.substr(0, i);
        }
    }
    *cut = false;
    return text;
}

std::string Excerpt(const std::string& text, std::size_t count) {
    bool cut = false;
    std::string first = FirstCharacters(text, count, &cut);
    for (char& c : first)
        if (c == '\n' || c == '\t') c = ' ';
    return cut ? first + "..." : first;
}

struct Line {
    std::string id;
    json message;
    bool fromShop = false;
};

struct Conversation {
    std::vector<Line> lines; // oldest first
    int unread = 0;
};

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// customer id -> their conversation.
std::map<std::string, Conversation> Conversations(ShopData& data) {
    std::map<std::string, Conversation> conversations;
    json messages = data.Read("/Message");
    if (!messages.is_object()) return conversations;
    for (const auto& [id, message] : messages.items()) {
        if (!message.is_object()) continue;
        const std::string from = Text(message, "from");
        const bool fromShop = from == kShopSender;
        const std::string customer = fromShop ? Text(message, "targetId") : from;
        if (customer.empty() || customer == "null") continue;
        conversations[customer].lines.push_back({id, message, fromShop});
    }
    json read = data.Read("/ShopChatRead");
    for (auto& [customer, conversation] : conversations) {
        auto& lines = conversation.lines;
        std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
            const auto ta = SentMicros(a.id), tb = SentMicros(b.id);
            return ta != tb ? ta < tb : a.id < b.id;
        });
        const std::int64_t readUpTo = read.is_object() ? SentMicros(Text(read, customer.c_str())) : 0;
        for (const auto& line : lines)
            if (!line.fromShop && SentMicros(line.id) > readUpTo) ++conversation.unread;
    }
    return conversations;
}

std::string CustomerId(ShopData& data, const std::string& who) {
    if (who.find('@') == std::string::npos) return database::IsValidKey(who) ? who : "";
    json profiles = data.Read("/ProfileData");
    if (profiles.is_object())
        for (const auto& [id, profile] : profiles.items())
            if (Lower(Text(profile, "_email")) == Lower(who)) return id;
    return "";
}

std::string NameOf(const json& profile, const std::string& id) {
    std::string name = Text(profile, "_userName");
    if (name.empty()) name = Text(profile, "_email");
    return name.empty() ? id : name;
}

void MarkRead(ShopData& data, const std::string& customer, const std::string& newestId) {
    data.Set("/ShopChatRead/" + customer, newestId);
}

int List(ShopData& data, std::ostream& out) {
    auto conversations = Conversations(data);
    if (conversations.empty()) {
        out << "no conversations\n";
        return 0;
    }
    json profiles = data.Read("/ProfileData");
    std::vector<std::pair<std::string, const Conversation*>> order;
    for (const auto& [customer, conversation] : conversations) order.emplace_back(customer, &conversation);
    // The newest conversation first.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return SentMicros(a.second->lines.back().id) > SentMicros(b.second->lines.back().id);
    });
    out << "Customer\tName\tUnread\tLast message\n";
    for (const auto& [customer, conversation] : order) {
        const json profile = profiles.is_object() && profiles.contains(customer) ? profiles[customer] : json();
        const Line& last = conversation->lines.back();
        out << customer << '\t' << NameOf(profile, customer) << '\t' << conversation->unread << '\t'
            << FormatMicros(SentMicros(last.id)) << ' ' << (last.fromShop ? "shop" : "customer") << ": "
            << Excerpt(MessageText(last.message), 40) << '\n';
    }
    return 0;
}

int Show(ShopData& data, const std::string& who, std::ostream& out, std::ostream& err) {
    const std::string customer = CustomerId(data, who);
    if (customer.empty()) {
        err << "no customer " << who << "\n";
        return 1;
    }
    auto conversations = Conversations(data);
    auto it = conversations.find(customer);
    const json profile = data.Read("/ProfileData/" + customer);
    out << "conversation with " << NameOf(profile, customer) << " (" << customer << ")\n";
    if (it == conversations.end()) {
        out << "no messages\n";
        return 0;
    }
    for (const auto& line : it->second.lines) {
        std::string name = Text(line.message, "senderName");
        if (name.empty()) name = line.fromShop ? "shop" : NameOf(profile, customer);
        out << FormatMicros(SentMicros(line.id)) << "  " << name << ": " << MessageText(line.message) << '\n';
    }
    MarkRead(data, customer, it->second.lines.back().id);
    return 0;
}

std::int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int Reply(ShopData& data, ShopPush& push, const ChatSender& sender, const std::string& who, const std::string& text,
          std::ostream& out, std::ostream& err) {
    const std::string customer = CustomerId(data, who);
    const json profile = customer.empty() ? json() : data.Read("/ProfileData/" + customer);
    if (!profile.is_object()) {
        err << "no customer " << who << "\n";
        return 1;
    }
    const std::string device = Text(profile, "MessengerRegistrationToken");
    if (device.empty()) {
        err << "customer " << customer << " has no device to reach yet (they have not signed in on one)\n";
        return 1;
    }
    bool cut = false;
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

    // Stored first, so that the customer's app finds it at its first look.
    data.Set(path, json::parse(message.dump()));
    PushOutcome pushed = push.Push(json::parse(message.dump()));
    if (pushed.messageId != id) {
        data.Set(path, nullptr); // what the customer never gets is not shown as sent
        err << "not delivered to " << customer << ": "
            << (pushed.error.empty() ? "the push came back under another id" : pushed.error) << "\n";
        return 1;
    }
    MarkRead(data, customer, id);
    out << "sent " << id << " to " << customer << "\n";
    return 0;
}

} // namespace

ChatSender ChatSenderOf(const json& settings) {
    ChatSender sender;
    auto shop = settings.find("shop");
    if (shop == settings.end() || !shop->is_object()) return sender;
    if (std::string name = Text(*shop, "name"); !name.empty()) sender.name = name;
    sender.pictureUrl = Text(*shop, "pictureUrl");
    return sender;
}

bool IsChatVerb(const std::string& verb) { return verb == "chat"; }

int RunChatVerb(ShopData& data, ShopPush& push, const ChatSender& sender, const std::vector<std::string>& words,
                std::ostream& out, std::ostream& err) {
    const char* usage = "usage: chat list | chat show CUSTOMER | chat reply CUSTOMER TEXT...\n";
    const std::string what = words.size() > 1 ? words[1] : "";
    if (what == "list" && words.size() == 2) return List(data, out);
    if (what == "show" && words.size() == 3) return Show(data, words[2], out, err);
    if (what == "reply" && words.size() >= 4) {
        std::string text;
        for (std::size_t i = 3; i < words.size(); ++i) text += (i > 3 ? " " : "") + words[i];
        if (text.find_first_not_of(" \t\n") == std::string::npos) {
            err << "an answer needs a text\n";
            return 2;
        }
        if (text.size() > kMaxChatText) {
            err << "an answer holds at most " << kMaxChatText << " bytes\n";
            return 2;
        }
        return Reply(data, push, sender, words[2], text, out, err);
    }
    err << usage;
    return 2;
}

} // namespace backend::admin

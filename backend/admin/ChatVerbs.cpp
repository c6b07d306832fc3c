/*
 * Runs the chat commands on top of ShopChat: RunChatVerb checks the words and hands over to List,
 * Show or Reply, which print tab-separated lines or plain text to out and problems to err. Show
 * and Reply first turn an id or e-mail into a customer id, and an empty id ends them with 1. Show
 * also changes data, since it marks the conversation as read, while List leaves the read marks
 * alone.
 */
#include "backend/admin/ChatVerbs.h"

#include <algorithm>
#include <ctime>
#include <ostream>

namespace backend::admin {

using nlohmann::json;

namespace {

std::string FormatMicros(std::int64_t micros) {
    // SentMicros gives 0 for an id that carries no time, which shows as "-" rather than as 1970.
    if (micros <= 0) return "-";
    std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return buffer;
}

// The first `count` characters of a UTF-8 text on one line, "..." when cut.
std::string Excerpt(const std::string& text, std::size_t count) {
    std::size_t seen = 0, end = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so only first bytes are counted and a
        // cut never splits one.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // With a count of 40, the first byte of the 41st character finds seen at 40 and the text
        // ends just before it; a text of exactly 40 characters stays whole.
        if (seen++ == count) {
            end = i;
            break;
        }
    }
    std::string first = text.substr(0, end);
    for (char& c : first)
        if (c == '\n' || c == '\t') c = ' ';
    return end < text.size() ? first + "..." : first;
}

// Empty when the message has no sender name or one that is not a string; Show then picks a name
// itself.
std::string SenderName(const json& message) {
    auto it = message.find("senderName");
    return it != message.end() && it->is_string() ? it->get<std::string>() : "";
}

int List(ShopData& data, std::ostream& out) {
    auto conversations = Conversations(data);
    if (conversations.empty()) {
        out << "no conversations\n";
        return 0;
    }
    json profiles = data.Read("/ProfileData");
    // The pointers lead into the conversations map, which must stay unchanged until the lines are
    // printed.
    std::vector<std::pair<std::string, const Conversation*>> order;
    for (const auto& [customer, conversation] : conversations) order.emplace_back(customer, &conversation);
    // The newest conversation first.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        // The last line is the newest, as Conversations sorts them, and it exists because a
        // conversation is only made by adding a line.
        return SentMicros(a.second->lines.back().id) > SentMicros(b.second->lines.back().id);
    });
    out << "Customer\tName\tUnread\tLast message\n";
    for (const auto& [customer, conversation] : order) {
        // A customer without a profile gets a null one here, and CustomerName then falls back to
        // the id.
        const json profile = profiles.is_object() && profiles.contains(customer) ? profiles[customer] : json();
        const ChatLine& last = conversation->lines.back();
        out << customer << '\t' << CustomerName(profile, customer) << '\t' << conversation->unread << '\t'
            << FormatMicros(SentMicros(last.id)) << ' ' << (last.fromShop ? "shop" : "customer") << ": "
            << Excerpt(ChatText(last.message), 40) << '\n';
    }
    return 0;
}

int Show(ShopData& data, const std::string& who, std::ostream& out, std::ostream& err) {
    const std::string customer = ChatCustomerId(data, who);
    if (customer.empty()) {
        err << "no customer " << who << "\n";
        return 1;
    }
    auto conversations = Conversations(data);
    auto it = conversations.find(customer);
    const json profile = data.Read("/ProfileData/" + customer);
    out << "conversation with " << CustomerName(profile, customer) << " (" << customer << ")\n";
    if (it == conversations.end()) {
        out << "no messages\n";
        return 0;
    }
    for (const auto& line : it->second.lines) {
        std::string name = SenderName(line.message);
        if (name.empty()) name = line.fromShop ? "shop" : CustomerName(profile, customer);
        out << FormatMicros(SentMicros(line.id)) << "  " << name << ": " << ChatText(line.message) << '\n';
    }
    // Read up to the last line shown, not up to now, so a message that arrives during the printing
    // stays unread.
    MarkChatRead(data, customer, it->second.lines.back().id);
    return 0;
}

int Reply(ShopData& data, ShopPush& push, const ChatSender& sender, const std::string& who, const std::string& text,
          std::ostream& out, std::ostream& err) {
    const std::string customer = ChatCustomerId(data, who);
    if (customer.empty()) {
        err << "no customer " << who << "\n";
        return 1;
    }
    ChatReplyOutcome sent = SendChatReply(data, push, sender, customer, text);
    // An empty message id is the sign of failure; the reason is then in error.
    if (sent.messageId.empty()) {
        err << sent.error << "\n";
        return 1;
    }
    out << "sent " << sent.messageId << " to " << customer << "\n";
    return 0;
}

} // namespace

bool IsChatVerb(const std::string& verb) { return verb == "chat"; }

int RunChatVerb(ShopData& data, ShopPush& push, const ChatSender& sender, const std::vector<std::string>& words,
                std::ostream& out, std::ostream& err) {
    const char* usage = "usage: chat list | chat show CUSTOMER | chat reply CUSTOMER TEXT...\n";
    const std::string what = words.size() > 1 ? words[1] : "";
    if (what == "list" && words.size() == 2) return List(data, out);
    if (what == "show" && words.size() == 3) return Show(data, words[2], out, err);
    if (what == "reply" && words.size() >= 4) {
        std::string text;
        // The shell has split the answer into words, so they are joined again with single spaces:
        // "chat reply ID on its way" sends "on its way".
        for (std::size_t i = 3; i < words.size(); ++i) text += (i > 3 ? " " : "") + words[i];
        // Checked here because SendChatReply does not look at the text; a bad text counts as a
        // wrong use (2), a failed sending as 1.
        if (std::string problem = ChatReplyProblem(text); !problem.empty()) {
            err << problem << "\n";
            return 2;
        }
        return Reply(data, push, sender, words[2], text, out, err);
    }
    err << usage;
    return 2;
}

} // namespace backend::admin

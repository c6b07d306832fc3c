/*
 * Reads the send time out of a message id, giving nothing when the id does not fit the form.
 */
#include "app/Records/Message.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<std::int64_t> Message::SendTimeMicroseconds() const {
    constexpr std::size_t start = 2;
    constexpr std::size_t length = 16;
    if (MessageId.size() < start + length || !IsDigit(MessageId[0])) return std::nullopt;
    std::int64_t micros = 0;
    for (std::size_t i = start; i < start + length; ++i) {
        if (!IsDigit(MessageId[i])) return std::nullopt;
        // Sixteen digits stay below 10^16, so the sum cannot overflow 64 bits.
        micros = micros * 10 + (MessageId[i] - '0');
    }
    return micros;
}

/*
 * Cuts a byte stream into lines and builds events from them. Feed collects bytes in _line until a
 * line end arrives, and ProcessLine then applies that line to the pending event or, if it is
 * blank, delivers the event. What is unfinished stays in the members between calls, so chunks must
 * be fed in stream order.
 */
#include "platform/http/EventStreamParser.h"

#include <charconv>
#include <utility>

namespace platform {

std::vector<ServerEvent> EventStreamParser::Feed(std::string_view chunk) {
    std::vector<ServerEvent> out;
    if (_atStart && !chunk.empty()) {
        // The byte-order mark may itself be split; wait until three bytes are there.
        static constexpr std::string_view kBom = "\xEF\xBB\xBF";
        std::string head = _line + std::string(chunk.substr(0, 3));
        if (head.size() < 3 && kBom.starts_with(head)) {
            _line = head;
            return out;
        }
        _atStart = false;
        if (head.starts_with(kBom)) {
            // Bytes held from earlier chunks are in _line already: with one held, only two are
            // removed here. If no mark follows, the held bytes stay as the start of the first
            // line.
            chunk.remove_prefix(3 - _line.size());
            _line.clear();
        }
    }
    std::size_t pos = 0;
    if (_skipLineFeed && !chunk.empty()) {
        _skipLineFeed = false;
        if (chunk[0] == '\n') pos = 1;
    }
    while (pos < chunk.size()) {
        std::size_t end = pos;
        while (end < chunk.size() && chunk[end] != '\n' && chunk[end] != '\r') ++end;
        if (end == chunk.size()) {
            _line.append(chunk.substr(pos));
            break;
        }
        _line.append(chunk.substr(pos, end - pos));
        ProcessLine(out);
        pos = end + 1;
        if (chunk[end] == '\r') {
            if (pos == chunk.size()) _skipLineFeed = true;
            else if (chunk[pos] == '\n') ++pos;
        }
    }
    return out;
}

void EventStreamParser::ProcessLine(std::vector<ServerEvent>& out) {
    std::string_view line = _line;
    if (line.empty()) {
        if (_hasData) {
            // Each data line added a "\n", so "a" and "b" are stored as "a\nb\n" and delivered as
            // "a\nb".
            if (!_data.empty() && _data.back() == '\n') _data.pop_back();
            out.push_back({_event.empty() ? "message" : std::move(_event), std::move(_data), _lastId});
        }
        _event.clear();
        _data.clear();
        _hasData = false;
        _line.clear();
        return;
    }
    if (line[0] == ':') {
        _line.clear();
        return;
    }
    // A line without a colon is a field with an empty value, so a bare "data" still makes an
    // event.
    std::string_view field = line, value;
    if (auto colon = line.find(':'); colon != std::string_view::npos) {
        field = line.substr(0, colon);
        value = line.substr(colon + 1);
        if (!value.empty() && value[0] == ' ') value.remove_prefix(1);
    }
    if (field == "event") {
        _event.assign(value);
    } else if (field == "data") {
        if (!_hasData && !value.empty()) {
            // The first data line becomes the data itself: a node of many
            // megabytes arrives on one line, and is not copied once more.
            _line.erase(0, static_cast<std::size_t>(value.data() - _line.data()));
            _data = std::exchange(_line, {});
        } else {
            _data.append(value);
        }
        _data += '\n';
        _hasData = true;
    } else if (field == "id") {
        if (value.find('\0') == std::string_view::npos) _lastId.assign(value);
    } else if (field == "retry") {
        long ms = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
        // Only a number that fills the whole value counts: "3000" is taken, while "3s", "-1" and
        // an empty value keep the earlier time.
        if (ec == std::errc() && end == value.data() + value.size() && !value.empty() && value[0] != '-') _retryMs = ms;
    }
    _line.clear();
}

// The retry time survives along with the last id.
void EventStreamParser::Reset() {
    _line.clear();
    _event.clear();
    _data.clear();
    _hasData = false;
    _skipLineFeed = false;
    _atStart = true;
}

} // namespace platform

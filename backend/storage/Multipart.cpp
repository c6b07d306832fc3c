/*
 * Splits a multipart/related body into its JSON metadata and the object's bytes.
 * ParseMultipartRelated takes the boundary from the Content-Type header, walks the body from one
 * delimiter to the next and hands each stretch between them to ReadPart. The parts are views into
 * the body; the bytes are copied once, into the result. A missing delimiter or a part count other
 * than two gives nothing rather than a partial upload.
 */
#include "backend/storage/Multipart.h"

#include <cctype>
#include <vector>

#include "backend/common/JsonNesting.h"

namespace backend::storage {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values other than EOF, which a plain char may hold, hence
    // the cast.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::optional<std::string> Boundary(std::string_view header) {
    std::string lower = Lower(header);
    if (lower.rfind("multipart/related", 0) != 0) return std::nullopt;
    size_t at = lower.find("boundary=");
    if (at == std::string::npos) return std::nullopt;
    // Lower keeps the length, so the position also fits the original header; the value is cut from
    // there because boundaries are case-sensitive. 9 is the length of "boundary=".
    std::string_view value = header.substr(at + 9);
    value = value.substr(0, value.find(';'));
    value = Trim(value);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.empty() || value.size() > 70) return std::nullopt;
    return std::string(value);
}

struct Part {
    std::string contentType;
    std::string_view content;
};

// Headers up to the blank line, then the content.
std::optional<Part> ReadPart(std::string_view raw) {
    if (raw.substr(0, 2) == "\r\n") return Part{"", raw.substr(2)}; // a part without headers
    size_t end = raw.find("\r\n\r\n");
    if (end == std::string_view::npos) return std::nullopt;
    Part part;
    std::string_view headers = raw.substr(0, end);
    part.content = raw.substr(end + 4);
    while (!headers.empty()) {
        // The blank line is already cut off, so the last header has no line end and leaves the
        // loop at the break. A repeated Content-Type replaces the one before.
        size_t lineEnd = headers.find("\r\n");
        std::string_view line = headers.substr(0, lineEnd);
        size_t colon = line.find(':');
        if (colon != std::string_view::npos && Lower(Trim(line.substr(0, colon))) == "content-type") {
            part.contentType = std::string(Trim(line.substr(colon + 1)));
        }
        if (lineEnd == std::string_view::npos) break;
        headers.remove_prefix(lineEnd + 2);
    }
    return part;
}

} // namespace

std::optional<MultipartUpload> ParseMultipartRelated(std::string_view contentTypeHeader, std::string_view body) {
    auto boundary = Boundary(contentTypeHeader);
    if (!boundary) return std::nullopt;
    const std::string opening = "--" + *boundary;
    // The line break before a boundary belongs to the delimiter, not to the content: "abc\r\n--B"
    // ends a part whose content is "abc".
    const std::string delimiter = "\r\n--" + *boundary;

    size_t position = body.find(opening);
    if (position == std::string_view::npos) return std::nullopt;
    position += opening.size();
    std::vector<Part> parts;
    // At the top of each round position is just past a boundary. "--" there ends the walk and what
    // follows it is ignored, "\r\n" starts a part, and anything else refuses the body.
    while (true) {
        if (body.substr(position, 2) == "--") break; // the closing delimiter
        if (body.substr(position, 2) != "\r\n") return std::nullopt;
        position += 2;
        size_t next = body.find(delimiter, position);
        if (next == std::string_view::npos) return std::nullopt;
        auto part = ReadPart(body.substr(position, next - position));
        if (!part) return std::nullopt;
        parts.push_back(*part);
        position = next + delimiter.size();
    }
    if (parts.size() != 2) return std::nullopt;

    MultipartUpload upload;
    upload.metadata = ParseRequestJson(parts[0].content);
    // JSON that is not an object, such as [] or 3, is refused as metadata.
    if (!upload.metadata.is_object()) return std::nullopt;
    upload.contentType = parts[1].contentType;
    upload.bytes = std::string(parts[1].content);
    return upload;
}

} // namespace backend::storage

/*
 * Replaces the characters special to HTML in a text and wraps content in a complete UTF-8 page.
 * Page escapes the title itself but inserts content as it stands, so plain text in it has to go
 * through Escape first.
 */
#include "backend/common/Html.h"

namespace backend::html {

std::string Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the "&" of a reference just written is not escaped again: "a<b"
    // gives "a&lt;b".
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

HttpResponse Page(int status, const std::string& title, const std::string& content) {
    HttpResponse response;
    response.status = status;
    response.contentType = "text/html; charset=utf-8";
    response.body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + Escape(title) +
                    "</title></head>\n<body><h1>" + Escape(title) + "</h1>\n" + content + "\n</body></html>\n";
    return response;
}

} // namespace backend::html

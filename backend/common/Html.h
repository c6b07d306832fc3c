#pragma once
// The small HTML pages the backend serves itself (the mailed links' page, the
// identity providers' sign-in page): escaping and one page frame.

#include <string>

#include "backend/http/HttpMessage.h"

namespace backend::html {

// & < > " ' as character references.
std::string Escape(const std::string& text);

// A page with the title as its heading; content is HTML already.
HttpResponse Page(int status, const std::string& title, const std::string& content);

} // namespace backend::html

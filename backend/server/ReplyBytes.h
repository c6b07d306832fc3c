#pragma once
// A reply as the bytes that go on the wire: status line, header fields and
// body in one buffer, so that it leaves in one send.

#include <string>

#include "backend/http/HttpMessage.h"

namespace backend::server {

// HTTP/1.1. Header fields in order: Server, Content-Type (when set), the
// reply's own (a later field replaces an earlier one of the same name, in
// the later one's place), "Connection: close" unless keepAlive, then
// Content-Length (also 0 on a 204 or 304, as Beast writes it).
std::string ReplyBytes(const HttpResponse& response, bool keepAlive);

} // namespace backend::server

#pragma once
// One blocking HTTP/1.1 request from a shop verb to the backend server that
// runs on the data directory (plain http://HOST:PORT, 30 s at most).

#include <string>
#include <utility>
#include <vector>

namespace backend::admin {

struct LoopbackReply {
    int status = 0;
    std::string body;
};

// target: the path and query, already encoded. Throws ShopDataError when
// the address is not http://HOST:PORT or the server cannot be reached.
LoopbackReply LoopbackCall(const std::string& url, const std::string& method, const std::string& target,
                           const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body);

} // namespace backend::admin

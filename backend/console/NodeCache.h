#pragma once
// The shop's large nodes (the orders, the profiles, the catalogue) as the
// console last read them, read again only after a write has touched them:
// listing the first page of 10,000 orders does not read and parse them all
// for every page the shop opens. Writes mark a node stale on the database
// thread as they are applied; the console reads on the service thread.

#include <atomic>
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/database/WriteOp.h"

namespace backend::console {

class NodeCache {
public:
    // topKeys: the top-level nodes kept ("OrderData", ...).
    explicit NodeCache(const std::vector<std::string>& topKeys);

    // Database thread: a write below (or above) a kept node makes it stale.
    void OnWrite(const database::WriteOp& op);
    // Service thread: the node, read(path) again when it is stale (or was
    // never read). A read that throws leaves it stale.
    const nlohmann::json& Get(const std::string& topKey, const std::function<nlohmann::json(const std::string& path)>& read);

private:
    struct Node {
        std::atomic<bool> stale{true};
        nlohmann::json value;
    };
    void MarkStale(const std::string& topKey);
    std::map<std::string, Node> _nodes; // fixed at construction
};

} // namespace backend::console

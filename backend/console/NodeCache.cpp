#include "backend/console/NodeCache.h"

#include <stdexcept>

namespace backend::console {

NodeCache::NodeCache(const std::vector<std::string>& topKeys) {
    for (const std::string& key : topKeys) _nodes[key];
}

void NodeCache::MarkStale(const std::string& topKey) {
    if (auto it = _nodes.find(topKey); it != _nodes.end()) it->second.stale = true;
}

void NodeCache::OnWrite(const database::WriteOp& op) {
    if (!op.path.empty()) return MarkStale(op.path.front());
    for (const auto& [relative, value] : op.entries) {
        if (relative.empty()) {
            for (auto& [key, node] : _nodes) node.stale = true; // the whole tree was set
            return;
        }
        MarkStale(relative.front());
    }
}

const nlohmann::json& NodeCache::Get(const std::string& topKey,
                                     const std::function<nlohmann::json(const std::string& path)>& read) {
    auto it = _nodes.find(topKey);
    if (it == _nodes.end()) throw std::logic_error("the console keeps no node " + topKey);
    Node& node = it->second;
    // Cleared before the read: a write applied meanwhile marks it stale again.
    if (node.stale.exchange(false)) {
        try {
            node.value = read("/" + topKey);
        } catch (...) {
            node.stale = true;
            throw;
        }
    }
    return node.value;
}

} // namespace backend::console

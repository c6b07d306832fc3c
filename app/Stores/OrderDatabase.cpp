/*
 * Limits both the one-time read and the live listening to the same "UserId" query, so the two see
 * the same orders.
 */
#include "app/Stores/OrderDatabase.h"

#include "app/Records/IAccountSession.h"

namespace {

// Asked anew at each call; a listener already open keeps its earlier id.
std::string SignedInProfileId() { return RunService<IAccountSession>::Current().SignedInProfileId(); }

} // namespace

engine::Task<OrderDatabase::Snapshot> OrderDatabase::ReadNode(const DatabaseReference& node) {
    return node.OrderByChildEqualTo("UserId", SignedInProfileId());
}

std::shared_ptr<firebase::database::NodeListener> OrderDatabase::ListenToNode(const DatabaseReference& node) {
    return node.Listen("UserId", SignedInProfileId());
}

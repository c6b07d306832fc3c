#include "app/Stores/OrderDatabase.h"

#include "app/Managers/FirebaseAuthenticationManager.h"

namespace {

std::string SignedInProfileId() {
    auto* auth = FirebaseAuthenticationManager::Instance();
    return auth && auth->ProfileData ? auth->ProfileData->Id() : std::string();
}

} // namespace

engine::Task<OrderDatabase::Snapshot> OrderDatabase::ReadNode(const DatabaseReference& node) {
    return node.OrderByChildEqualTo("UserId", SignedInProfileId());
}

std::shared_ptr<firebase::database::NodeListener> OrderDatabase::ListenToNode(const DatabaseReference& node) {
    return node.Listen("UserId", SignedInProfileId());
}

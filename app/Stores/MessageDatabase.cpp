/*
 * Loads this device's messages with two queries run one after the other, sent and then received,
 * and listens through the same two filters. The sent messages go straight into List, and the
 * received snapshot is handed to FinishRead, which also ends a load that fails early.
 */
#include "app/Stores/MessageDatabase.h"

#include "app/Records/IAccountSession.h"

namespace {

std::string DeviceToken() { return RunService<IAccountSession>::Current().PushRegistrationToken(); }

constexpr const char* kSenderChild = "data/sender";
constexpr const char* kTargetChild = "to";

} // namespace

void MessageDatabase::LoadDatabase(std::function<void()> onDatabaseLoaded) {
    // Emptied here because AddSentMessages appends; a repeated load would otherwise list the sent
    // messages twice.
    List.clear();
    if (onDatabaseLoaded) OnDatabaseLoaded.AddListener(std::move(onDatabaseLoaded));
    if (!DataReference()) {
        FinishRead(engine::Task<Snapshot>::FromFailure(engine::Failure::Plain("MessageDatabase is not bound to its node")));
        return;
    }
    const DatabaseReference node = *DataReference();
    // Read once and captured, so both queries of a load match the same token.
    const std::string token = DeviceToken();
    engine::Ref<MessageDatabase> self(this);
    node.OrderByChildEqualTo(kSenderChild, token).ContinueWith([self, node, token](engine::Task<Snapshot> sent) {
        auto* messages = self.Get();
        if (!messages) return;
        if (!sent.IsCompletedSuccessfully()) {
            // A failed first query ends the load here and the second is never sent.
            messages->FinishRead(sent);
            return;
        }
        messages->AddSentMessages(sent.Result());
        node.OrderByChildEqualTo(kTargetChild, token).ContinueWith([self](engine::Task<Snapshot> received) {
            if (auto* collection = self.Get()) collection->FinishRead(received);
        });
    });
}

void MessageDatabase::AddSentMessages(const Snapshot& sent) {
    for (const auto& child : sent.Children())
        if (auto record = ReadRecord(child)) List.push_back(std::move(record));
}

std::vector<std::shared_ptr<firebase::database::NodeListener>> MessageDatabase::ListenToNodes(const DatabaseReference& node) {
    const std::string token = DeviceToken();
    return {node.Listen(kSenderChild, token), node.Listen(kTargetChild, token)};
}

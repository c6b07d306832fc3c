#pragma once
// This device's conversation with the shop: the synchronised collection of
// the node Message, limited to the messages whose "data"."sender" or "to" is
// this device's push registration token. Accounts play no part in the match.
//
// A load reads the sent messages first (kept in the order the query gives
// them), then the received ones; when at least one was received the whole
// list is sorted by the send time in the ids ("0:<16 digits>%..."), equal
// times keeping the order they were read in. A failed query ends the load with
// its error in the log and the collection still reports ready, so that the
// loading pass goes on. Changes are heard through the same two views.

#include "app/Bases/Database.h"
#include "app/Records/Message.h"

class MessageDatabase : public Database<Message> {
public:
    std::string_view ClassName() const override { return "MessageDatabase"; }
    std::string_view DisplayName() const override { return "your messages"; }

    void LoadDatabase(std::function<void()> onDatabaseLoaded) override;

protected:
    std::vector<std::shared_ptr<firebase::database::NodeListener>> ListenToNodes(const DatabaseReference& node) override;

private:
    void AddSentMessages(const Snapshot& sent);
};

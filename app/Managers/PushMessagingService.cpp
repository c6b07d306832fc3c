/*
 * Keeps one raw pointer to the push client for each run: Install overwrites it and Current reads
 * it back, both through the same slot, which starts as null.
 */
#include "app/Managers/PushMessagingService.h"

#include "engine/core/RunLocal.h"

namespace push_messaging {

namespace {

firebase::messaging::PushMessaging*& Installed() {
    static engine::RunLocal<firebase::messaging::PushMessaging*> client([] { return static_cast<firebase::messaging::PushMessaging*>(nullptr); });
    return client.Get();
}

} // namespace

firebase::messaging::PushMessaging* Current() { return Installed(); }
void Install(firebase::messaging::PushMessaging* client) { Installed() = client; }

} // namespace push_messaging

#pragma once
// The push client of this run, as the messaging service reaches it: the
// platform's client put in place by the start-up, or a test's own. Nothing
// until one is installed (then no token is ever handed over and no message
// can be sent). The installed client must outlive the run or be removed.

namespace firebase::messaging {
class PushMessaging;
}

namespace push_messaging {

firebase::messaging::PushMessaging* Current();
void Install(firebase::messaging::PushMessaging* client);

} // namespace push_messaging

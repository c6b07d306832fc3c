#pragma once
// The layer above every screen where the host's dialogs appear: the message
// box and the three-button question. It presents them for the run (it is the
// presenter of both), one at a time in the order they were asked for. Each
// kind is built once from its template ("MessageDialog", "ChoiceDialog") and
// stays in the tree, hidden while it is not shown. An open dialog
// takes the focus and the back key; the back key closes it as its button
// does (a question closed that way is answered kClosed).

#include <deque>
#include <string>
#include <variant>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "platform/host/ChoiceDialog.h"
#include "platform/host/MessageDialog.h"

class DialogCard;

class DialogLayer : public engine::Behaviour {
public:
    std::string MessageTemplate = "MessageDialog";
    std::string ChoiceTemplate = "ChoiceDialog";

    // Builds both dialogs and becomes their presenter.
    void Awake() override;
    void OnDestroy() override;

    void ShowMessage(platform::MessageDialog::Box box);
    void ShowChoice(platform::ChoiceDialog::Box box);
    bool IsShowing() const { return static_cast<bool>(_open); }
    std::size_t Waiting() const { return _waiting.size(); }

private:
    using Request = std::variant<platform::MessageDialog::Box, platform::ChoiceDialog::Box>;
    DialogCard* Build(const std::string& templateName);
    void ShowNext();
    // The open dialog's answer: a button's index, or kClosed.
    void Close(int answer);

    std::deque<Request> _waiting;
    Request _current;
    engine::Ref<DialogCard> _message, _choice;
    engine::Ref<DialogCard> _open;
};

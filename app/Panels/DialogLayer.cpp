/*
 * Queues the dialogs the platform asks for and shows them one after another. Awake builds the two
 * cards and installs the presenters, which pass boxes through ShowMessage or ShowChoice into
 * _waiting; ShowNext moves the front one into _current and opens its card. A button or the back
 * key leads to Close, which runs the box's callback and calls ShowNext again. A null _open is what
 * lets the next dialog open.
 */
#include "app/Panels/DialogLayer.h"

#include "app/Items/DialogCard.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/EventSystem.h"
#include "engine/log/Debug.h"
#include "engine/widgets/Templates.h"

namespace {

// The layer that presents for this run; a presenter outliving it does nothing.
engine::Ref<DialogLayer>& Presenting() {
    static engine::Ref<DialogLayer> layer;
    return layer;
}

} // namespace

void DialogLayer::Awake() {
    _message = Build(MessageTemplate);
    _choice = Build(ChoiceTemplate);
    Presenting() = this;
    platform::MessageDialog::SetPresenter([](platform::MessageDialog::Box box) {
        if (auto* layer = Presenting().Get()) layer->ShowMessage(std::move(box));
    });
    platform::ChoiceDialog::SetPresenter([](platform::ChoiceDialog::Box box) {
        if (auto* layer = Presenting().Get()) layer->ShowChoice(std::move(box));
    });
}

DialogCard* DialogLayer::Build(const std::string& templateName) {
    const auto* entry = engine::TemplateRegistry::Global().Find(templateName);
    engine::Object* dialog = entry ? engine::Instantiate(*entry, *GetObject()) : nullptr;
    auto* card = dialog ? dialog->GetComponent<DialogCard>() : nullptr;
    if (!card) {
        engine::Debug::LogError("[DialogLayer] The template \"" + templateName + "\" builds no dialog");
        // The object was already created under the layer, so without a DialogCard it has to be
        // removed again.
        if (dialog) engine::Destroy(dialog);
        return nullptr;
    }
    dialog->SetActive(false);
    card->OnButton.AddListener([this](int index) { Close(index); });
    return card;
}

void DialogLayer::OnDestroy() {
    // Another layer may have registered itself since; its presenters must then stay in place.
    if (Presenting().Get() != this) return;
    Presenting() = nullptr;
    platform::MessageDialog::SetPresenter(nullptr);
    platform::ChoiceDialog::SetPresenter(nullptr);
}

void DialogLayer::ShowMessage(platform::MessageDialog::Box box) {
    _waiting.emplace_back(std::move(box));
    if (!_open) ShowNext();
}

void DialogLayer::ShowChoice(platform::ChoiceDialog::Box box) {
    _waiting.emplace_back(std::move(box));
    if (!_open) ShowNext();
}

void DialogLayer::ShowNext() {
    while (!_open && !_waiting.empty()) {
        _current = std::move(_waiting.front());
        _waiting.pop_front();
        DialogCard* card = nullptr;
        if (auto* box = std::get_if<platform::MessageDialog::Box>(&_current)) {
            if ((card = _message.Get())) card->Fill(box->Title, box->Text, std::span<const std::string>(&box->Button, 1));
        } else if (auto* box = std::get_if<platform::ChoiceDialog::Box>(&_current)) {
            if ((card = _choice.Get())) card->Fill(box->Title, box->Text, box->Buttons);
        }
        if (!card) continue; // its template is missing, which start-up has logged
        card->GetObject()->SetActive(true);
        _open = card;
        auto& events = engine::EventSystem::Of(GetScene());
        // Typing must not go on into a field beneath the dialog.
        events.ClearFocus(false);
        events.AddBackKeyConsumer(this, [this] {
            Close(platform::ChoiceDialog::kClosed);
            return true;
        });
    }
}

void DialogLayer::Close(int answer) {
    auto* card = _open.Get();
    // A button or back key arriving with nothing open ends here, so a request is answered only
    // once.
    if (!card) return;
    card->GetObject()->SetActive(false);
    _open = nullptr;
    engine::EventSystem::Of(GetScene()).RemoveBackKeyConsumer(this);
    // The card is closed and the request taken out of _current before the callback runs, because
    // the callback may ask for another dialog, which opens at once and fills _current.
    Request closed = std::move(_current);
    _current = {};
    if (auto* box = std::get_if<platform::MessageDialog::Box>(&closed)) {
        if (box->OnClosed) box->OnClosed();
    } else if (auto* box = std::get_if<platform::ChoiceDialog::Box>(&closed)) {
        if (box->OnAnswer) box->OnAnswer(answer);
    }
    // Does nothing if the callback has already opened a dialog, since the loop needs _open to be
    // null.
    ShowNext();
}

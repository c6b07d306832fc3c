/*
 * Passes text to and from one replaceable host held for the run, which begins as a plain in-memory
 * string.
 */
#include "engine/input/Clipboard.h"

#include "engine/core/RunLocal.h"

namespace engine {

namespace {

class InProcessClipboard : public Clipboard::Host {
public:
    void SetText(const std::string& text) override { _text = text; }
    std::string GetText() override { return _text; }

private:
    std::string _text;
};

std::shared_ptr<Clipboard::Host>& CurrentHost() {
    static RunLocal<std::shared_ptr<Clipboard::Host>> host([] { return std::make_shared<InProcessClipboard>(); });
    return host.Get();
}

} // namespace

void Clipboard::SetHost(std::shared_ptr<Host> host) {
    // A null host is swapped for a new, empty in-process one, so SetText and GetText can call
    // through the pointer unchecked.
    CurrentHost() = host ? std::move(host) : std::make_shared<InProcessClipboard>();
}

void Clipboard::SetText(const std::string& text) { CurrentHost()->SetText(text); }

std::string Clipboard::GetText() { return CurrentHost()->GetText(); }

} // namespace engine

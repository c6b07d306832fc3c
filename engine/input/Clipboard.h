#pragma once
// The text clipboard the text inputs copy to and paste from. Headless it is a
// text held for the run; a host with a real clipboard (the window) installs
// its own for the run.

#include <memory>
#include <string>

namespace engine {

class Clipboard {
public:
    // Where the text really goes.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void SetText(const std::string& text) = 0;
        virtual std::string GetText() = 0;
    };

    // Nothing goes back to the in-process clipboard. The host belongs to the run.
    static void SetHost(std::shared_ptr<Host> host);
    static void SetText(const std::string& text);
    static std::string GetText();
};

} // namespace engine

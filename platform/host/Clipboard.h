#pragma once
// The device clipboard (text only). Headless it is a text held in the
// process; the window puts in place the system's clipboard.

#include <memory>
#include <string>

namespace platform {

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

} // namespace platform

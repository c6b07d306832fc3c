#pragma once
// The automation driver: runs a script of commands against the app, one a
// line ('#' starts a comment):
//   wait SECONDS | waitfor PATH STATE [TIMEOUT] | expect PATH STATE
//   click PATH | type PATH TEXT | select PATH INDEX | toggle PATH on|off
//   key escape | dump [PATH] | log | shot FILE | quit
// STATE: visible, hidden, text=TEXT (rest of the line), interactable, disabled.
// PATH: names from the root joined by "/"; "//Name" is the first object of
// that name anywhere (an active one before an inactive one).

#include <iosfwd>
#include <memory>
#include <string>

#include "engine/core/Object.h"

namespace engine {
class Scene;
class MemoryLogSink;
} // namespace engine

namespace engine::automation {

// What the driver runs the app with.
class DriverHost {
public:
    virtual ~DriverHost() = default;
    virtual Scene& GetScene() = 0;
    // Runs one frame with the run's clock policy.
    virtual void RunFrame() = 0;
    // Writes a PNG of the screen; false and a reason when it cannot.
    virtual bool TakeShot(const std::string& path, std::string& error) = 0;
};

class Driver {
public:
    Driver(DriverHost& host, std::shared_ptr<MemoryLogSink> log, std::ostream& out);

    // Runs the whole script: prints "ok" after the last command and returns 0,
    // or prints "FAILED line N: <command>: <what was found>" and returns 1.
    int Run(std::istream& script);
    // One command; an empty text on success, else what was found.
    std::string RunCommand(const std::string& line);
    bool QuitRequested() const { return _quit; }

    // Resolves a PATH as the scripts write it.
    static Object* Resolve(Scene& scene, const std::string& path);

private:
    std::string Wait(double seconds);
    std::string WaitFor(const std::string& path, const std::string& state, double timeout);
    std::string CheckState(const std::string& path, const std::string& state);
    std::string CheckReachable(Object* object, const std::string& path, bool needsInteractable);
    std::string Dump(const std::string& path);

    DriverHost& _host;
    std::shared_ptr<MemoryLogSink> _log;
    std::ostream& _out;
    bool _quit = false;
};

} // namespace engine::automation

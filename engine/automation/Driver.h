#pragma once
// The automation driver: runs a script of commands against the app, one a
// line ('#' starts a comment); Driver::Usage() lists them:
//   wait SECONDS | waitfor PATH STATE [TIMEOUT] | expect PATH STATE
//   click PATH | type PATH TEXT | select PATH INDEX | toggle PATH on|off
//   key NAME | dump [PATH] | log | shot FILE | size WIDTH HEIGHT | reach [PATH] | quit
// size: the window's size (headless); reach: every control below PATH a
// person can use now can be scrolled to and takes the pointer.
// STATE: visible, hidden, interactable, disabled, text=TEXT (the rest of the
// line) or text="TEXT" (to the closing quote, so a TIMEOUT may follow; \n is
// a line break, \" a quote, \\ a backslash).
// PATH: names from the root joined by "/"; "//Name" is the first object of
// that name anywhere (an active one before an inactive one); "@name" is a
// place the host lets scripts read (expect and waitfor with text= only).

#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

    // A read-only place, "@" and a name, whose text expect and waitfor can check.
    void AddPlace(std::string name, std::function<std::string()> read);
    // A command the host adds (after the built-in ones): run gets the rest of
    // the line and answers as RunCommand does (empty on success).
    void AddCommand(std::string name, std::function<std::string(const std::string& rest)> run);

    // Resolves a PATH as the scripts write it.
    static Object* Resolve(Scene& scene, const std::string& path);

    // One line per command: its name and the shape of its arguments.
    static std::string Usage();

private:
    // How the text after a command's name is split before its handler runs.
    enum class Shape {
        Nothing,              // the rest is ignored
        Text,                 // the rest as it stands
        Seconds,              // a number, not negative
        PathAndState,         // PATH STATE, the state found from the end (paths hold blanks)
        PathStateAndTimeout,  // PATH STATE [TIMEOUT]
        Path,                 // PATH, the whole rest
        PathAndText,          // PATH TEXT, the path the shortest prefix that names an object
        PathAndWord,          // PATH WORD, the word the last one
    };
    struct Arguments {
        std::string path;
        std::string text; // the state, the text, the last word or the rest
        double number = 0; // the seconds or the timeout
    };
    using Handler = std::string (Driver::*)(const Arguments&);
    struct Command {
        std::string_view name;
        Shape shape;
        std::string_view usage; // the arguments as the usage shows them
        Handler handler;
    };
    static std::span<const Command> Commands();

    // Splits the rest by the shape; an empty text, else what is wrong with it.
    std::string Parse(Shape shape, const std::string& rest, Arguments& out);

    std::string Wait(const Arguments& a);
    std::string WaitFor(const Arguments& a);
    std::string Expect(const Arguments& a);
    std::string ClickOn(const Arguments& a);
    std::string Type(const Arguments& a);
    std::string Select(const Arguments& a);
    std::string Toggle(const Arguments& a);
    std::string Key(const Arguments& a);
    std::string DumpTree(const Arguments& a);
    std::string WriteLog(const Arguments& a);
    std::string Shot(const Arguments& a);
    std::string Resize(const Arguments& a);
    std::string Reach(const Arguments& a);
    std::string Quit(const Arguments& a);

    // Acts on the object at a.path when a person could reach it, then runs a frame.
    std::string ActOn(const Arguments& a, const std::function<std::string(Object&)>& act);
    std::string CheckState(const std::string& path, const std::string& state);
    std::string CheckPlace(const std::string& path, const std::string& state);
    std::string CheckReachable(Object* object, const std::string& path, bool needsInteractable);
    std::string Dump(const std::string& path);

    DriverHost& _host;
    std::shared_ptr<MemoryLogSink> _log;
    std::ostream& _out;
    bool _quit = false;
    std::vector<std::pair<std::string, std::function<std::string()>>> _places;
    struct HostCommand {
        std::string name;
        std::function<std::string(const std::string&)> run;
    };
    std::vector<HostCommand> _hostCommands;
};

} // namespace engine::automation

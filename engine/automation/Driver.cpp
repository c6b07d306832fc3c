/*
 * Runs a text script against a scene, one command per line, acting on widgets and checking what
 * they show. Run feeds each line to RunCommand, which finds the verb in a table, has Parse split
 * the rest by the command's shape and calls the handler. An empty string means success all along
 * this path; any other string is the reason for failure, and the first one ends the script. Frames
 * run inside commands and not between them, so a change that needs several frames has to be waited
 * for.
 */
#include "engine/automation/Driver.h"

#include <cmath>
#include <tuple>
#include <istream>
#include <ostream>
#include <sstream>

#include "engine/automation/WidgetAccess.h"
#include "engine/core/Scene.h"
#include "engine/log/Debug.h"

namespace engine::automation {

namespace {

std::string Trim(const std::string& s) {
    auto begin = s.find_first_not_of(" \t\r\n");
    // A blank string has to leave here, since substr throws when its start is npos. Carriage
    // returns count as blanks too, so scripts with Windows line ends work.
    if (begin == std::string::npos) return "";
    auto end = s.find_last_not_of(" \t\r\n");
    return s.substr(begin, end - begin + 1);
}

// Splits off the first word; the rest keeps its inner blanks.
std::pair<std::string, std::string> Word(const std::string& s) {
    std::string t = Trim(s);
    auto blank = t.find_first_of(" \t");
    if (blank == std::string::npos) return {t, ""};
    return {t.substr(0, blank), Trim(t.substr(blank + 1))};
}

// Splits off the last word.
std::pair<std::string, std::string> SplitLast(const std::string& s) {
    // A single word comes back as the first part with an empty second one, so callers find a
    // missing last word by its emptiness.
    std::string t = Trim(s);
    auto blank = t.find_last_of(" \t");
    if (blank == std::string::npos) return {t, ""};
    return {Trim(t.substr(0, blank)), t.substr(blank + 1)};
}

// The whole string must be a finite number: stod alone would read "5s" as 5 and accept "inf". The
// output may have been written even when the result is false, so callers must not use it then.
bool ParseNumber(const std::string& s, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(s, &used);
        return used == s.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

// Searches depth first, so a match deep under the first child comes before a match that is the
// second child itself. The starting object is not considered, and destroyed objects are skipped
// with all that is below them.
Object* FindAnywhere(Object& from, const std::string& name, bool activeOnly) {
    for (auto& child : from.Children()) {
        if (child->IsDestroyed()) continue;
        if (child->Name() == name && (!activeOnly || child->ActiveInHierarchy())) return child.get();
        if (auto* found = FindAnywhere(*child, name, activeOnly)) return found;
    }
    return nullptr;
}

// The value of text="..." from just after its opening quote: up to the
// closing quote, with \n, \" and \\ read as a line break, a quote and a
// backslash. Sets end to just after the closing quote; false when there is none.
bool ReadQuoted(const std::string& s, std::size_t begin, std::string& value, std::size_t& end) {
    // Characters are appended, so value must come in empty. From just after the opening quote, the
    // input a\"b" 5 gives a"b, with end at the blank before 5.
    for (std::size_t i = begin; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            end = i + 1;
            return true;
        }
        // A backslash before any other character is kept along with it, so \t stays two
        // characters. One at the very end of the line is taken as plain text.
        if (c == '\\' && i + 1 < s.size()) {
            char next = s[++i];
            if (next == 'n') value += '\n';
            else if (next == '"' || next == '\\') value += next;
            else value += std::string{c, next};
            continue;
        }
        value += c;
    }
    return false;
}

bool IsPlace(const std::string& path) { return !path.empty() && path[0] == '@'; }

// "type PATH TEXT": the path is the shortest blank-separated prefix that names
// an object (paths may hold blanks); the rest is the text.
std::pair<std::string, std::string> SplitPathAndText(Scene& scene, const std::string& rest) {
    // For "Form/Full name Ann Lee" this tries "Form/Full" and then "Form/Full name", and leaves
    // "Ann Lee" as the text. If "Form/Full" were an object too, it would win and the text would be
    // "name Ann Lee".
    for (std::size_t blank = rest.find(' '); blank != std::string::npos; blank = rest.find(' ', blank + 1)) {
        std::string path = rest.substr(0, blank);
        if (Driver::Resolve(scene, path)) return {path, rest.substr(blank + 1)};
    }
    // The whole rest may be a path with no text after it. When nothing resolves, the first word is
    // taken as the path so that the later error can name it.
    if (Driver::Resolve(scene, rest)) return {rest, ""};
    return Word(rest);
}

std::string Flags(const Object& o) {
    std::string flags = o.ActiveInHierarchy() ? "visible" : "hidden";
    if (HasInteractiveWidget(o)) flags += IsInteractable(o) ? " interactable" : " disabled";
    return flags;
}

// A dump has one line per object: a line break in a text is written as \n,
// the way text="..." reads it.
std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// Writes the object before its children and leaves out an inactive object with its whole branch.
// An object with several widgets gets one line: kinds A and B with the values "" and "Buy" print
// as "A,B | Buy", since the first value that is not empty is shown.
void DumpObject(const Object& o, std::ostream& out) {
    if (!o.ActiveInHierarchy()) return;
    auto widgets = DescribeWidgets(o);
    out << o.Path();
    if (widgets.empty()) {
        out << " | - |  | " << Flags(o) << "\n";
    } else {
        std::string kinds, value;
        for (auto& w : widgets) {
            kinds += (kinds.empty() ? "" : ",") + w.Kind;
            if (value.empty()) value = w.Value;
        }
        out << " | " << kinds << " | " << OneLine(value) << " | " << Flags(o) << "\n";
    }
    for (auto& child : o.Children())
        if (!child->IsDestroyed()) DumpObject(*child, out);
}

} // namespace

Driver::Driver(DriverHost& host, std::shared_ptr<MemoryLogSink> log, std::ostream& out) : _host(host), _log(std::move(log)), _out(out) {}

namespace {

// A path below from: names joined by "/", where "//Name" is the first object
// of that name anywhere below the object reached so far (an active one
// before an inactive one).
Object* ResolveBelow(Object& from, const std::string& path) {
    // For "Main//List/Row", Find takes "Main", the recursion looks for "List" anywhere below it,
    // and "Row" is then resolved from there.
    if (path.rfind("//", 0) != 0) {
        const auto deep = path.find("//");
        if (deep == std::string::npos) return from.Find(path);
        Object* middle = from.Find(path.substr(0, deep));
        return middle ? ResolveBelow(*middle, path.substr(deep)) : nullptr;
    }
    const std::string rest = path.substr(2);
    const auto slash = rest.find('/');
    const std::string name = rest.substr(0, slash);
    // The whole tree is searched for an active object before an inactive one is accepted, so an
    // active match wins even if it comes later.
    Object* first = FindAnywhere(from, name, true);
    if (!first) first = FindAnywhere(from, name, false);
    // The search settles on this match: if the remaining path does not exist below it, other
    // objects of the same name are not tried.
    if (!first || slash == std::string::npos) return first;
    const std::string below = rest.substr(slash);
    // A following "//" is kept because it starts another deep search; a single slash is just a
    // separator and is dropped.
    return ResolveBelow(*first, below.rfind("//", 0) == 0 ? below : below.substr(1));
}

} // namespace

Object* Driver::Resolve(Scene& scene, const std::string& path) {
    // An empty path is the root, so callers that require a path have to refuse an empty one
    // themselves, as Parse does.
    if (path.empty()) return &scene.Root();
    return ResolveBelow(scene.Root(), path);
}

// Returns 0 when the script ends or quits, and 1 at the first failure, leaving later lines unread.
// The quit flag is not reset here, so another Run after a quit reads nothing and reports ok.
int Driver::Run(std::istream& script) {
    std::string line;
    int number = 0;
    while (!_quit && std::getline(script, line)) {
        // Blank lines and comments are counted as well, so the number in a failure matches the
        // line in the script file.
        ++number;
        std::string command = Trim(line);
        if (command.empty() || command[0] == '#') continue;
        std::string failure = RunCommand(command);
        if (!failure.empty()) {
            _out << "FAILED line " << number << ": " << command << ": " << failure << std::endl;
            return 1;
        }
    }
    _out << "ok" << std::endl;
    return 0;
}

std::span<const Driver::Command> Driver::Commands() {
    // A new built-in command needs a row here and a handler that reads the fields its shape fills
    // in; Usage prints from the same rows. The array is static because the returned span points
    // into it.
    static const Command commands[] = {
        {"wait", Shape::Seconds, "SECONDS", &Driver::Wait},
        {"waitfor", Shape::PathStateAndTimeout, "PATH STATE [TIMEOUT]", &Driver::WaitFor},
        {"expect", Shape::PathAndState, "PATH STATE", &Driver::Expect},
        {"click", Shape::Path, "PATH", &Driver::ClickOn},
        {"type", Shape::PathAndText, "PATH TEXT", &Driver::Type},
        {"select", Shape::PathAndWord, "PATH INDEX", &Driver::Select},
        {"toggle", Shape::PathAndWord, "PATH on|off", &Driver::Toggle},
        {"key", Shape::Text, "NAME", &Driver::Key},
        {"dump", Shape::Text, "[PATH]", &Driver::DumpTree},
        {"log", Shape::Nothing, "", &Driver::WriteLog},
        {"shot", Shape::Text, "FILE", &Driver::Shot},
        {"size", Shape::Text, "WIDTH HEIGHT", &Driver::Resize},
        {"reach", Shape::Text, "[PATH]", &Driver::Reach},
        {"quit", Shape::Nothing, "", &Driver::Quit},
    };
    return commands;
}

std::string Driver::Usage() {
    std::string usage;
    for (const Command& command : Commands()) {
        usage += command.name;
        if (!command.usage.empty()) usage += " " + std::string(command.usage);
        usage += "\n";
    }
    return usage;
}

std::string Driver::RunCommand(const std::string& line) {
    auto [verb, rest] = Word(line);
    for (const Command& command : Commands()) {
        if (command.name != verb) continue;
        Arguments arguments;
        // A parse error returns before the handler runs, so a malformed command does not act on
        // the scene.
        if (std::string wrong = Parse(command.shape, rest, arguments); !wrong.empty()) return wrong;
        return (this->*command.handler)(arguments);
    }
    // Built-in commands are matched first, so a host command with the same name as one of them
    // never runs. Host commands receive the rest unparsed and check it themselves.
    for (const auto& command : _hostCommands)
        if (command.name == verb) return command.run(rest);
    return "unknown command \"" + verb + "\"";
}

// Names are not compared here, unlike in AddPlace: when a name is added twice, the first entry
// stays in force.
void Driver::AddCommand(std::string name, std::function<std::string(const std::string& rest)> run) {
    _hostCommands.push_back({std::move(name), std::move(run)});
}

std::string Driver::Parse(Shape shape, const std::string& rest, Arguments& out) {
    switch (shape) {
    case Shape::Nothing:
        return "";
    case Shape::Text:
        out.text = rest;
        return "";
    case Shape::Seconds:
        if (!ParseNumber(rest, out.number) || out.number < 0) return "SECONDS must be a number, got \"" + rest + "\"";
        return "";
    case Shape::PathAndState:
    case Shape::PathStateAndTimeout: {
        // Ten seconds is the timeout of a waitfor that gives none; expect shares this branch but
        // does not use the number.
        out.number = 10;
        // This form comes first because a text may hold blanks, which splitting at the last word
        // would tear apart. In waitfor Cart/Total text="2 items" 5 the path is Cart/Total, the
        // text is "text=2 items" and the timeout is 5.
        if (auto text = rest.find(" text="); text != std::string::npos) {
            out.path = Trim(rest.substr(0, text));
            out.text = rest.substr(text + 1);
            // The offset 6 skips the blank and "text=". Without quotes everything to the end of
            // the line is the text, so waitfor A text=ok 5 waits for "ok 5"; a timeout needs the
            // quoted form.
            if (std::size_t open = text + 6; open < rest.size() && rest[open] == '"') {
                std::string value;
                std::size_t end = 0;
                if (!ReadQuoted(rest, open + 1, value, end)) return "text=\"...\" has no closing quote";
                // Keeping the "text=" prefix lets CheckState recognise the state, and it makes
                // text="" a valid check for an empty text, since the field is not empty.
                out.text = "text=" + value;
                std::string after = Trim(rest.substr(end));
                if (!after.empty()) {
                    if (shape != Shape::PathStateAndTimeout || !ParseNumber(after, out.number))
                        return "only " + std::string(shape == Shape::PathStateAndTimeout ? "a TIMEOUT" : "the end of the line") +
                               " may follow text=\"...\", got \"" + after + "\"";
                    if (out.number < 0) return "TIMEOUT must not be negative";
                }
            }
        } else {
            auto [head, last] = SplitLast(rest);
            double number = 0;
            // A last number is a timeout only if a path and a state remain before it: "A visible
            // 5" waits 5 seconds, while "Row 5" is read as path "Row" with state "5".
            if (shape == Shape::PathStateAndTimeout && ParseNumber(last, number) && head.find(' ') != std::string::npos) {
                out.number = number;
                if (number < 0) return "TIMEOUT must not be negative";
                std::tie(out.path, out.text) = SplitLast(head);
            } else {
                out.path = head;
                out.text = last;
            }
        }
        if (out.path.empty() || out.text.empty()) return "needs PATH and STATE";
        return "";
    }
    case Shape::Path:
        out.path = rest;
        break;
    case Shape::PathAndText:
        // The path is matched against the scene as it is before the command acts, so the object
        // must already exist for a path with blanks to be split correctly.
        std::tie(out.path, out.text) = SplitPathAndText(_host.GetScene(), rest);
        break;
    case Shape::PathAndWord:
        std::tie(out.path, out.text) = SplitLast(rest);
        break;
    }
    if (out.path.empty()) return "needs PATH";
    return "";
}

std::string Driver::Resize(const Arguments& a) {
    auto [first, second] = Word(a.text);
    double width = 0, height = 0;
    if (!ParseNumber(first, width) || !ParseNumber(Trim(second), height) || width < 1 || height < 1)
        return "size needs a WIDTH and a HEIGHT in pixels, got \"" + a.text + "\"";
    _host.GetScene().SetScreenSize(static_cast<float>(width), static_cast<float>(height));
    // A frame runs at once so that the next command meets the scene after it has worked with the
    // new size.
    _host.RunFrame();
    return "";
}

std::string Driver::Reach(const Arguments& a) {
    Scene& scene = _host.GetScene();
    Object* from = a.text.empty() ? &scene.Root() : Resolve(scene, a.text);
    if (!from) return "names no object: " + a.text;
    if (!from->ActiveInHierarchy()) return "is hidden";
    // Stops at the first control that cannot be reached and names it, so further ones show up only
    // after that one is dealt with.
    for (Object* control : UsableControls(*from))
        if (std::string why = Unreachable(scene, *control); !why.empty()) return control->Path() + " " + why;
    return "";
}

std::string Driver::Wait(const Arguments& a) {
    Scene& scene = _host.GetScene();
    // Waits in scene time, not by the wall clock. The small tolerance below absorbs rounding: ten
    // steps of 0.1 add up to slightly less than 1 and would otherwise cost an eleventh frame.
    double until = scene.Time() + a.number;
    while (scene.Time() < until - 1e-9) _host.RunFrame();
    return "";
}

std::string Driver::WaitFor(const Arguments& a) {
    Scene& scene = _host.GetScene();
    double until = scene.Time() + a.number;
    // Checks before running any frame, so a state that already holds takes no time and a timeout
    // of 0 acts like expect. The check is repeated after the frame that passes the limit, and the
    // last reason is the one reported.
    std::string failure = CheckState(a.path, a.text);
    while (!failure.empty() && scene.Time() < until) {
        _host.RunFrame();
        failure = CheckState(a.path, a.text);
    }
    if (!failure.empty()) return failure + " after " + [&] {
        // A stream prints the timeout as "10", where std::to_string would give "10.000000".
        std::ostringstream s;
        s << a.number;
        return s.str();
    }() + " s";
    return "";
}

std::string Driver::Expect(const Arguments& a) {
    return CheckState(a.path, a.text);
}

// The shared path of click, type, select and toggle: check that a person could reach the target,
// act, then run one frame so the effects are there for the next command. A null target fails the
// check, so act can rely on a real object.
std::string Driver::ActOn(const Arguments& a, const std::function<std::string(Object&)>& act) {
    Object* target = Resolve(_host.GetScene(), a.path);
    if (std::string why = CheckReachable(target, a.path, true); !why.empty()) return why;
    if (std::string error = act(*target); !error.empty()) return error;
    _host.RunFrame();
    return "";
}

std::string Driver::ClickOn(const Arguments& a) {
    return ActOn(a, [this](Object& target) {
        Scene& scene = _host.GetScene();
        // The check before may have scrolled the target, so the layout is brought up to date
        // before its centre is taken. The click goes to that point in the scene, the point the
        // check tested, and not straight to the target.
        UpdateLayout(scene);
        Click(scene, target.WorldRect().Center());
        return std::string();
    });
}

std::string Driver::Type(const Arguments& a) {
    return ActOn(a, [&](Object& target) { return TypeInto(target, a.text); });
}

std::string Driver::Select(const Arguments& a) {
    return ActOn(a, [&](Object& target) {
        double index = 0;
        // Tested as a double before the cast, which would silently turn 2.5 into 2.
        if (!ParseNumber(a.text, index) || index < 0 || index != std::floor(index))
            return "INDEX must be a whole number, got \"" + a.text + "\"";
        return SelectIndex(target, static_cast<int>(index));
    });
}

std::string Driver::Toggle(const Arguments& a) {
    return ActOn(a, [&](Object& target) {
        // A line without the last word gets here with an empty text and is refused by this test,
        // since Parse insists on the path alone.
        if (a.text != "on" && a.text != "off") return "toggle needs on or off, got \"" + a.text + "\"";
        return SetToggle(target, a.text == "on");
    });
}

std::string Driver::Key(const Arguments& a) {
    // The engine prefix is needed because inside this class Key means the member function.
    engine::Key key;
    engine::KeyModifiers modifiers;
    if (!KeyChordNamed(a.text.c_str(), key, modifiers)) return "unknown key \"" + a.text + "\" (" + KeyNames() + ")";
    PressKey(_host.GetScene(), key, modifiers);
    _host.RunFrame();
    return "";
}

std::string Driver::DumpTree(const Arguments& a) {
    return Dump(a.text);
}

std::string Driver::WriteLog(const Arguments&) {
    // A driver without a log sink writes nothing and still succeeds.
    if (_log)
        for (auto& l : _log->TakeNew()) _out << "[" << LogLevelName(l.Level) << "] " << l.Text << "\n";
    _out.flush();
    return "";
}

std::string Driver::Shot(const Arguments& a) {
    if (a.text.empty()) return "needs FILE";
    std::string error;
    if (!_host.TakeShot(a.text, error)) return error;
    return "";
}

std::string Driver::Quit(const Arguments&) {
    // Run tests this flag before it reads the next line, so the script ends with "ok" and the
    // lines after quit are ignored.
    _quit = true;
    return "";
}

void Driver::AddPlace(std::string name, std::function<std::string()> read) {
    // Adding a name again replaces its reader, so each name has one entry. Names should start with
    // "@", because CheckState sends no other paths to CheckPlace.
    for (auto& place : _places)
        if (place.first == name) {
            place.second = std::move(read);
            return;
        }
    _places.emplace_back(std::move(name), std::move(read));
}

std::string Driver::CheckPlace(const std::string& path, const std::string& state) {
    for (auto& [name, read] : _places) {
        if (name != path) continue;
        if (state.rfind("text=", 0) != 0) return "is a place to read: only text= applies to it";
        std::string text = read();
        // The 5 skips "text="; the rest must match exactly, case and blanks included.
        return text == state.substr(5) ? "" : "text is \"" + text + "\"";
    }
    std::string known;
    for (auto& place : _places) known += (known.empty() ? "" : ", ") + place.first;
    return "names no place: " + path + (known.empty() ? "" : " (known: " + known + ")");
}

// Returns an empty string when the state holds, otherwise what was found instead. "hidden" needs
// an object that exists and is inactive: one that is missing fails every state.
std::string Driver::CheckState(const std::string& path, const std::string& state) {
    if (IsPlace(path)) return CheckPlace(path, state);
    Scene& scene = _host.GetScene();
    Object* o = Resolve(scene, path);
    if (!o) return "names no object: " + path;
    bool visible = o->ActiveInHierarchy();
    if (state == "visible") return visible ? "" : "is hidden";
    if (state == "hidden") return visible ? "is visible" : "";
    if (state.rfind("text=", 0) == 0) {
        std::string want = state.substr(5);
        auto text = ReadText(*o);
        // Having no text at all is told apart from an empty text, which text= can match.
        if (!text) return "has no text";
        return *text == want ? "" : "text is \"" + *text + "\"";
    }
    if (state == "interactable") {
        if (!visible) return "is hidden";
        if (!HasInteractiveWidget(*o)) return "is not a widget a person can use";
        return IsInteractable(*o) ? "" : "is not interactable";
    }
    // Visibility is not asked for here, so a hidden widget can pass as disabled, whereas
    // "interactable" requires a visible one.
    if (state == "disabled") {
        if (!HasInteractiveWidget(*o)) return "is not a widget a person can use";
        return IsInteractable(*o) ? "is interactable" : "";
    }
    return "unknown state \"" + state + "\"";
}

std::string Driver::CheckReachable(Object* target, const std::string& path, bool needsInteractable) {
    if (!target && IsPlace(path)) return "is a place to read with expect or waitfor, not an object";
    if (!target) return "names no object: " + path;
    if (!target->ActiveInHierarchy()) return "is hidden";
    // An object without an interactive widget is let through, so a plain object can be clicked as
    // long as it takes the pointer.
    if (needsInteractable && HasInteractiveWidget(*target) && !IsInteractable(*target)) return "is not interactable";
    Scene& scene = _host.GetScene();
    // The order matters: scrolling needs current positions, and the hit test has to look at where
    // the target ends up after scrolling.
    UpdateLayout(scene);
    ScrollIntoView(scene, *target);
    Object* hit = HitTest(scene, target->WorldRect().Center());
    // A hit on something inside the target counts, such as the label on a button. A hit on a
    // parent does not, and is reported as covering the target.
    if (hit != target && (!hit || !hit->IsDescendantOf(target))) {
        if (!hit) return "cannot be reached: nothing takes the pointer at its centre";
        return "is covered by " + hit->Path();
    }
    return "";
}

std::string Driver::Dump(const std::string& path) {
    Scene& scene = _host.GetScene();
    Object* from = path.empty() ? &scene.Root() : Resolve(scene, path);
    if (!from) return "names no object: " + path;
    UpdateLayout(scene);
    // The root gets no line of its own, just its children. Naming a hidden object prints nothing
    // and is no failure.
    if (from == &scene.Root()) {
        for (auto& child : from->Children())
            if (!child->IsDestroyed()) DumpObject(*child, _out);
    } else {
        DumpObject(*from, _out);
    }
    _out.flush();
    return "";
}

} // namespace engine::automation

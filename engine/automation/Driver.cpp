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
    std::string t = Trim(s);
    auto blank = t.find_last_of(" \t");
    if (blank == std::string::npos) return {t, ""};
    return {Trim(t.substr(0, blank)), t.substr(blank + 1)};
}

bool ParseNumber(const std::string& s, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(s, &used);
        return used == s.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

Object* FindAnywhere(Object& from, const std::string& name, bool activeOnly) {
    for (auto& child : from.Children()) {
        if (child->IsDestroyed()) continue;
        if (child->Name() == name && (!activeOnly || child->ActiveInHierarchy())) return child.get();
        if (auto* found = FindAnywhere(*child, name, activeOnly)) return found;
    }
    return nullptr;
}

// "type PATH TEXT": the path is the shortest blank-separated prefix that names
// an object (paths may hold blanks); the rest is the text.
std::pair<std::string, std::string> SplitPathAndText(Scene& scene, const std::string& rest) {
    for (std::size_t blank = rest.find(' '); blank != std::string::npos; blank = rest.find(' ', blank + 1)) {
        std::string path = rest.substr(0, blank);
        if (Driver::Resolve(scene, path)) return {path, rest.substr(blank + 1)};
    }
    if (Driver::Resolve(scene, rest)) return {rest, ""};
    return Word(rest);
}

std::string Flags(const Object& o) {
    std::string flags = o.ActiveInHierarchy() ? "visible" : "hidden";
    if (HasInteractiveWidget(o)) flags += IsInteractable(o) ? " interactable" : " disabled";
    return flags;
}

void DumpObject(const Object& o, std::ostream& out) {
    if (!o.ActiveInHierarchy()) return;
    auto widgets = DescribeWidgets(o);
    out << o.Path();
    if (widgets.empty()) {
        out << " | - |  | " << Flags(o) << "\n";
    } else {
        std::string kinds, value;
        for (auto& w : widgets) {
            kinds += (kinds.empty() ? "" : ",") + w.kind;
            if (value.empty()) value = w.value;
        }
        out << " | " << kinds << " | " << value << " | " << Flags(o) << "\n";
    }
    for (auto& child : o.Children())
        if (!child->IsDestroyed()) DumpObject(*child, out);
}

} // namespace

Driver::Driver(DriverHost& host, std::shared_ptr<MemoryLogSink> log, std::ostream& out) : _host(host), _log(std::move(log)), _out(out) {}

Object* Driver::Resolve(Scene& scene, const std::string& path) {
    if (path.rfind("//", 0) == 0) {
        std::string rest = path.substr(2);
        auto slash = rest.find('/');
        std::string name = rest.substr(0, slash);
        Object* first = FindAnywhere(scene.Root(), name, true);
        if (!first) first = FindAnywhere(scene.Root(), name, false);
        if (!first || slash == std::string::npos) return first;
        return first->Find(rest.substr(slash + 1));
    }
    if (path.empty()) return &scene.Root();
    return scene.Find(path);
}

int Driver::Run(std::istream& script) {
    std::string line;
    int number = 0;
    while (!_quit && std::getline(script, line)) {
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

std::string Driver::RunCommand(const std::string& line) {
    auto [verb, rest] = Word(line);
    Scene& scene = _host.GetScene();

    if (verb == "wait") {
        double seconds = 0;
        if (!ParseNumber(rest, seconds) || seconds < 0) return "SECONDS must be a number, got \"" + rest + "\"";
        return Wait(seconds);
    }
    if (verb == "waitfor" || verb == "expect") {
        // Paths may hold blanks ("Panel Parent/..."): the state is found from the end.
        std::string path, state;
        double timeout = 10;
        if (auto text = rest.find(" text="); text != std::string::npos) {
            path = Trim(rest.substr(0, text));
            state = rest.substr(text + 1);
        } else {
            auto [head, last] = SplitLast(rest);
            double number = 0;
            if (verb == "waitfor" && ParseNumber(last, number) && head.find(' ') != std::string::npos) {
                timeout = number;
                if (timeout < 0) return "TIMEOUT must not be negative";
                std::tie(path, state) = SplitLast(head);
            } else {
                path = head;
                state = last;
            }
        }
        if (path.empty() || state.empty()) return "needs PATH and STATE";
        if (verb == "expect") return CheckState(path, state);
        return WaitFor(path, state, timeout);
    }
    if (verb == "click" || verb == "type" || verb == "select" || verb == "toggle") {
        std::string path, argument;
        if (verb == "click") path = rest;
        else if (verb == "type") std::tie(path, argument) = SplitPathAndText(scene, rest);
        else std::tie(path, argument) = SplitLast(rest);
        if (path.empty()) return "needs PATH";
        Object* target = Resolve(scene, path);
        if (std::string why = CheckReachable(target, path, true); !why.empty()) return why;
        std::string error;
        if (verb == "click") {
            UpdateLayout(scene);
            Click(scene, target->WorldRect().Center());
        } else if (verb == "type") {
            error = TypeInto(*target, argument);
        } else if (verb == "select") {
            double index = 0;
            if (!ParseNumber(argument, index) || index < 0 || index != std::floor(index)) return "INDEX must be a whole number, got \"" + argument + "\"";
            error = SelectIndex(*target, static_cast<int>(index));
        } else {
            if (argument != "on" && argument != "off") return "toggle needs on or off, got \"" + argument + "\"";
            error = SetToggle(*target, argument == "on");
        }
        if (!error.empty()) return error;
        _host.RunFrame();
        return "";
    }
    if (verb == "key") {
        if (rest != "escape") return "only \"key escape\" is known, got \"" + rest + "\"";
        PressBackKey(scene);
        _host.RunFrame();
        return "";
    }
    if (verb == "dump") return Dump(rest);
    if (verb == "log") {
        if (_log)
            for (auto& l : _log->TakeNew()) _out << "[" << LogLevelName(l.level) << "] " << l.text << "\n";
        _out.flush();
        return "";
    }
    if (verb == "shot") {
        if (rest.empty()) return "needs FILE";
        std::string error;
        if (!_host.TakeShot(rest, error)) return error;
        return "";
    }
    if (verb == "quit") {
        _quit = true;
        return "";
    }
    return "unknown command \"" + verb + "\"";
}

std::string Driver::Wait(double seconds) {
    Scene& scene = _host.GetScene();
    double until = scene.Time() + seconds;
    while (scene.Time() < until - 1e-9) _host.RunFrame();
    return "";
}

std::string Driver::WaitFor(const std::string& path, const std::string& state, double timeout) {
    Scene& scene = _host.GetScene();
    double until = scene.Time() + timeout;
    std::string failure = CheckState(path, state);
    while (!failure.empty() && scene.Time() < until) {
        _host.RunFrame();
        failure = CheckState(path, state);
    }
    if (!failure.empty()) return failure + " after " + [&] {
        std::ostringstream s;
        s << timeout;
        return s.str();
    }() + " s";
    return "";
}

std::string Driver::CheckState(const std::string& path, const std::string& state) {
    Scene& scene = _host.GetScene();
    Object* o = Resolve(scene, path);
    if (!o) return "names no object: " + path;
    bool visible = o->ActiveInHierarchy();
    if (state == "visible") return visible ? "" : "is hidden";
    if (state == "hidden") return visible ? "is visible" : "";
    if (state.rfind("text=", 0) == 0) {
        std::string want = state.substr(5);
        auto text = ReadText(*o);
        if (!text) return "has no text";
        return *text == want ? "" : "text is \"" + *text + "\"";
    }
    if (state == "interactable") {
        if (!visible) return "is hidden";
        if (!HasInteractiveWidget(*o)) return "is not a widget a person can use";
        return IsInteractable(*o) ? "" : "is not interactable";
    }
    if (state == "disabled") {
        if (!HasInteractiveWidget(*o)) return "is not a widget a person can use";
        return IsInteractable(*o) ? "is interactable" : "";
    }
    return "unknown state \"" + state + "\"";
}

std::string Driver::CheckReachable(Object* target, const std::string& path, bool needsInteractable) {
    if (!target) return "names no object: " + path;
    if (!target->ActiveInHierarchy()) return "is hidden";
    if (needsInteractable && HasInteractiveWidget(*target) && !IsInteractable(*target)) return "is not interactable";
    Scene& scene = _host.GetScene();
    UpdateLayout(scene);
    Object* hit = HitTest(scene, target->WorldRect().Center());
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

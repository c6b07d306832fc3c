#pragma once
// A program of this build run in the background and driven line by line
// through its standard input, the way a person types into the automation
// driver ("--script -"), while the test does other things (answers from a
// second program, restarts). Its standard output and error are read as they
// come. The program ends with the object however the test ends.

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class DrivenProgram {
public:
    // arguments[0] is the program's path; nothing goes through a shell.
    explicit DrivenProgram(std::vector<std::string> arguments);
    ~DrivenProgram(); // kills the program when it still runs
    DrivenProgram(const DrivenProgram&) = delete;
    DrivenProgram& operator=(const DrivenProgram&) = delete;

    // Writes the lines (each ends with a line break) to its standard input.
    void Send(const std::string& lines);
    // Reads until text has appeared in the output written since the last
    // call that found its text; false when the program ended or the wall
    // time ran out first.
    bool ReadUntil(const std::string& text, double seconds = 60);
    // Closes its input and waits for its end; the exit status, or -1 when it
    // did not exit within the time (it is killed then) or ended by a signal.
    int Finish(double seconds = 60);
    // Everything it wrote so far.
    const std::string& Output() const { return _output; }

private:
    bool ReadSome(int timeoutMs);

    pid_t _pid = -1;
    int _input = -1;
    int _outputFd = -1;
    std::string _output;
    std::size_t _searchFrom = 0;
};

} // namespace testsupport

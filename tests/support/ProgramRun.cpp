/*
 * Runs programs through the shell with popen and gathers their output and exit status.
 */
#include "tests/support/ProgramRun.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

namespace testsupport {

std::string BuiltProgram(const std::string& name) {
    return std::string(DUNMAREL_BINARY_DIR) + "/cmd/" + name;
}

ProgramResult RunCommand(const std::string& commandLine) {
    ProgramResult result;
    FILE* pipe = ::popen(commandLine.c_str(), "r");
    // Without a pipe the result keeps its defaults: status -1 and no output.
    if (!pipe) return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    int status = ::pclose(pipe);
    // A normal exit with code 3 gives 3; a failed pclose or an end by a signal gives -1.
    result.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ProgramResult RunHeadless(const std::filesystem::path& folder, const std::string& script, const std::string& arguments,
                          const std::string& environment) {
    const auto scriptPath = folder / "script.txt";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program starts.
    std::ofstream(scriptPath) << script;
    return RunCommand(environment + " " + BuiltProgram("dunmarel") + " --headless --data-dir " + (folder / "data").string() +
                      " " + arguments + " --script " + scriptPath.string() + " 2>&1");
}

} // namespace testsupport

#pragma once
// Runs the programs this build made, to their end, the way the end-to-end
// tests drive them.

#include <filesystem>
#include <string>

namespace testsupport {

struct ProgramResult {
    int status = -1;     // the exit status; -1 when the program did not exit (a signal)
    std::string output;  // what it wrote to the standard output
};

// The path of a program of this build: "dunmarel", "dunmarel-backend".
std::string BuiltProgram(const std::string& name);

// Runs a command line through the shell to its end (the command line
// redirects the standard error where it wants it).
ProgramResult RunCommand(const std::string& commandLine);

// Runs the client headless on a script, with folder/"data" as its data
// directory; the script is written to folder/"script.txt". Standard output and
// error both land in output. environment ("NAME=value ...") goes before the
// program, arguments between the data directory and the script.
ProgramResult RunHeadless(const std::filesystem::path& folder, const std::string& script,
                          const std::string& arguments = "", const std::string& environment = "");

} // namespace testsupport

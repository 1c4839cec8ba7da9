// The hand-over to konfig, the installation's configuration program: the
// composer and the maintenance tools end by starting it in their place.
//
// Before the hand-over every file of the program is closed and the terminal
// is given back; then konfig (found as every program of the suite is:
// SuiteProgramPath) replaces the program, with no arguments.  Nothing is passed
// and nothing comes back.  When no konfig can be started there, the program
// ends after its own work with a short message on the restored terminal
// (exit status 0: the program's work is done).
//
// In scripted mode konfig continues the key script where the program
// stopped and appends its screens to the same screen file.
#pragma once
#include <string>
#include <vector>

namespace console {

// The name konfig is looked for by, without regard to case.
inline constexpr const char* kKonfigProgram = "konfig";

// Ends the program and starts konfig in its place; never returns (it ends
// the program by ProgramExit or by replacing the process).
[[noreturn]] void StartKonfig();

// Ends the program and starts the program at path with the argument vector
// in its place, never through a shell.  When it cannot be started the
// program ends with failureMessage (CP437) on the restored terminal and
// exit status failureStatus.  StartKonfig is this with KonfigPath(); konfig uses
// it for the programs that come back to it by their own hand-over.
[[noreturn]] void HandOver(const std::string& path, const std::vector<std::string>& args,
                           const std::string& failureMessage, int failureStatus);

// The path of the executable konfig, or empty.
std::string KonfigPath();

}  // namespace console

// What every program of the suite answers on its command line before it
// looks for an installation or a terminal: --help and --version, and the
// name it was called by, which its usage and its one-line messages use
// (sapientron-austausch when started through that command, austausch when
// konfig starts it by its own name).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services {

// The last part of the name the program was called by.
std::string CalledName();

// The version of the suite, as the build knows it.
std::string_view SuiteVersion();

// How a program is called: one line per form of its arguments (empty for
// none), and a few lines (UTF-8) on what it does.
struct Usage {
  std::vector<std::string_view> forms;
  std::string_view about;
};

// The usage (UTF-8) with the called name in front of each form; it names
// --help and --version.
std::string UsageText(const Usage& usage);

// Answers --help (the usage) and --version on standard output when one of
// them stands among the arguments (before a "--"), giving the exit status
// (0, or 1 when standard output took nothing); nothing when neither does.
// --help wins over --version.
std::optional<int> AnswerHelpOrVersion(const std::vector<std::string>& args, const Usage& usage);

}  // namespace services

/*
 * Assembles a program's usage text and answers --help and --version before the program does
 * anything else. AnswerHelpOrVersion scans the arguments up to a "--", prints what UsageText built
 * or one version line, and returns the exit status; without either option it returns nothing and
 * the caller carries on. Both outputs take the program's name from CalledName.
 */
#include "services/commandline.h"

#include <errno.h>

#include <cstdio>

#include "services/version.h"

namespace services {

std::string CalledName() { return program_invocation_short_name; }

std::string_view SuiteVersion() { return SAPIENTRON_VERSION_TEXT; }

std::string UsageText(const Usage& usage) {
  const std::string name = CalledName();
  constexpr std::string_view kLead = "Aufruf: ";
  std::string text;
  auto form = [&](bool first, std::string_view arguments) {
    if (first)
      text.append(kLead);
    else
      text.append(kLead.size(), ' ');
    text.append(name);
    if (!arguments.empty()) text.append(" ").append(arguments);
    text.append("\n");
  };
  for (std::size_t i = 0; i < usage.forms.size(); ++i) form(i == 0, usage.forms[i]);
  // With no forms this is the first line and carries the lead; otherwise it is indented by the
  // lead's eight columns.
  form(usage.forms.empty(), "--help | --version");
  if (!usage.about.empty()) {
    text.append("\n").append(usage.about);
    if (usage.about.back() != '\n') text.append("\n");
  }
  text.append("\n  --help     zeigt diese Hilfe\n  --version  zeigt die Version\n");
  return text;
}

std::optional<int> AnswerHelpOrVersion(const std::vector<std::string>& args, const Usage& usage) {
  bool help = false, version = false;
  for (const std::string& a : args) {
    if (a == "--") break;
    help = help || a == "--help";
    version = version || a == "--version";
  }
  if (help) {
    std::fputs(UsageText(usage).c_str(), stdout);
  } else if (version) {
    // A string_view promises no closing NUL, so the length goes along as the precision.
    std::printf("%s (SAPIENTRON) %.*s\n", CalledName().c_str(), static_cast<int>(SuiteVersion().size()),
                SuiteVersion().data());
  } else {
    return std::nullopt;
  }
  // A help nobody could read (a full disk, a closed pipe) is no success.
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace services

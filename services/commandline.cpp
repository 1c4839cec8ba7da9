#include "services/commandline.h"

#include <errno.h>

#include <cstdio>

#include "services/version.h"

namespace services {

std::string CalledName() { return program_invocation_short_name; }

std::string_view SuiteVersion() { return SAPIENTRON_VERSION_TEXT; }

std::string UsageText(const Usage& usage) {
  const std::string name = CalledName();
  std::string text;
  const std::string_view lead = "Aufruf: ";
  for (std::size_t i = 0; i < usage.forms.size(); ++i) {
    text += i == 0 ? std::string(lead) : std::string(lead.size(), ' ');
    text += name;
    if (!usage.forms[i].empty()) text += " " + std::string(usage.forms[i]);
    text += "\n";
  }
  text += std::string(lead.size(), ' ') + name + " --help | --version\n";
  if (!usage.about.empty()) {
    text += "\n";
    text += usage.about;
    if (usage.about.back() != '\n') text += "\n";
  }
  text += "\n  --help     zeigt diese Hilfe\n  --version  zeigt die Version\n";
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
    std::printf("%s (SAPIENTRON) %.*s\n", CalledName().c_str(), static_cast<int>(SuiteVersion().size()),
                SuiteVersion().data());
  } else {
    return std::nullopt;
  }
  // A help nobody could read (a full disk, a closed pipe) is no success.
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace services

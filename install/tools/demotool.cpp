// demotool: turns the readable sources of install/ into the files of the
// demo installation.  Used by the build only; every fault in a source stops
// it with "file:line: message".
//
//   demotool screen SRC OUT            screen source -> screen image file
//   demotool screen-source IMAGE OUT   screen image file -> screen source
//   demotool text SRC OUT [options]    UTF-8 text -> CP437 text with CR LF
//   demotool scrambled SRC OUT [opts]  the same, then scrambled with the
//                                      trainer's default key
//   demotool bank TOPICS KEYWORDS EXAM OUTDIR
//                                      the question bank files (see
//                                      banksource.h)
// Text options: --width N (longest line), --max-lines N, --lines N (exact
// count), --comments (drop source lines starting with "//").
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "install/tools/banksource.h"
#include "install/tools/screensource.h"
#include "install/tools/textsource.h"
#include "services/filecrpt.h"
#include "services/settings.h"

namespace {

using installtools::SourceError;

int Usage() {
  std::fprintf(stderr,
               "usage: demotool screen SRC OUT | screen-source IMAGE OUT |\n"
               "       demotool text|scrambled SRC OUT [--width N] [--max-lines N] [--lines N] [--comments] |\n"
               "       demotool bank TOPICS KEYWORDS EXAM OUTDIR\n");
  return 2;
}

std::size_t NumberArgument(const std::vector<std::string>& args, std::size_t& i) {
  if (i + 1 >= args.size()) throw std::runtime_error(args[i] + " needs a number");
  const std::string& v = args[++i];
  if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos)
    throw std::runtime_error(args[i - 1] + " needs a number, not '" + v + "'");
  return static_cast<std::size_t>(std::stoul(v));
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// A fault of a source file, as "file:line: message"; the exit status 1.
int ReportSourceError(const std::string& source, int line, const char* what) {
  if (line > 0)
    std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), line, what);
  else
    std::fprintf(stderr, "%s: %s\n", source.c_str(), what);
  return 1;
}

int BuildBankFiles(const std::vector<std::string>& args) {
  if (args.size() != 5) return Usage();
  const std::string &topics = args[1], &keywords = args[2], &exam = args[3], &outdir = args[4];
  const std::string folder = DirectoryOf(topics);
  try {
    installtools::BankFiles files = installtools::BuildBank(
        installtools::ReadSource(topics), installtools::ReadSource(keywords), installtools::ReadSource(exam),
        [&](const std::string& file) { return installtools::ReadSource(folder + "/" + file); });
    for (const auto& [name, bytes] : files) installtools::WriteOutput(outdir + "/" + name, bytes);
  } catch (const installtools::BankSourceError& e) {
    std::string source = e.source == "topic list"     ? topics
                         : e.source == "keyword list" ? keywords
                         : e.source == "exam list"    ? exam
                                                      : folder + "/" + e.source;
    return ReportSourceError(source, e.line, e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demotool: %s\n", e.what());
    return 1;
  }
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "bank") return BuildBankFiles(args);
  if (args.size() < 3) return Usage();
  const std::string& command = args[0];
  const std::string& source = args[1];
  const std::string& output = args[2];
  try {
    if (command == "screen") {
      installtools::WriteOutput(output, installtools::ImageFileBytes(
                                            installtools::ParseScreenSource(installtools::ReadSource(source))));
    } else if (command == "screen-source") {
      installtools::WriteOutput(output, installtools::ScreenSourceFrom(
                                            installtools::ScreenFromImage(installtools::ReadSource(source))));
    } else if (command == "text" || command == "scrambled") {
      installtools::TextLimits limits;
      bool comments = false;
      for (std::size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--width") limits.maxWidth = NumberArgument(args, i);
        else if (args[i] == "--max-lines") limits.maxLines = NumberArgument(args, i);
        else if (args[i] == "--lines") limits.exactLines = NumberArgument(args, i);
        else if (args[i] == "--comments") comments = true;
        else return Usage();
      }
      std::string bytes = installtools::TextToInstallation(installtools::ReadSource(source), limits, comments);
      if (command == "scrambled") {
        // The letterheads are read with the trainer's key; the installation
        // is made for the default settings (a site that changes the key
        // scrambles its letterheads anew).
        const services::Settings defaults;
        services::ScrambleBytes(bytes, defaults.scrambleKey, defaults.mixConstant);
      }
      installtools::WriteOutput(output, bytes);
    } else {
      return Usage();
    }
  } catch (const SourceError& e) {
    return ReportSourceError(source, e.line, e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demotool: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return Run(args);
}

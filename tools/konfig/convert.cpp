/*
 * Turns one text file from code page 437 to UTF-8 or back and maps the outcome to an exit status.
 * RunConversion checks the arguments, reads the source whole, converts it in memory through
 * ForEditing or FromEditing, and replaces the target as the last step. A read, conversion or write
 * that fails leaves through Refuse with status 1; wrong arguments leave through Usage with 2.
 */
#include "tools/konfig/convert.h"

#include <algorithm>
#include <iostream>

#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"
#include "services/strings.h"
#include "tools/konfig/edittext.h"

namespace konfig {

namespace {

constexpr const char* kToUtf8 = "--nach-utf8";
constexpr const char* kToCp437 = "--nach-cp437";

int Usage() {
  std::cerr << services::UsageText(kUsage);
  return 2;
}

// One line for the refusal; the places of a text the target cannot hold
// (UTF-8) follow it, one a line.
int Refuse(const std::string& source, const std::string& cp437Why, const std::string& target,
           const std::vector<std::string>& places = {}) {
  // The reason comes in code page 437 and is turned into UTF-8 here; source, target and places go
  // out as they are.
  std::cerr << services::CalledName() << ": " << source << ": " << services::Cp437ToUtf8(cp437Why, true) << " - " << target
            << " nicht geschrieben\n";
  for (const std::string& place : places) std::cerr << "  " << place << "\n";
  return 1;
}

bool IsConversion(const std::vector<std::string>& args) {
  return !args.empty() && (args[0] == kToUtf8 || args[0] == kToCp437);
}

}  // namespace

const services::Usage kUsage = {
    {"", "--nach-utf8 QUELLE ZIEL", "--nach-cp437 QUELLE ZIEL"},
    "Ohne Angaben das Menü der Installation im aktuellen Verzeichnis: die Programme starten, Textdateien\n"
    "bearbeiten.  --nach-utf8 wandelt eine Textdatei von Codepage 437 nach UTF-8 zum Bearbeiten,\n"
    "--nach-cp437 zurück für die Programme.  QUELLE bleibt unverändert; ZIEL wird nur geschrieben,\n"
    "wenn sich alles umwandeln lässt."};

int RunConversion(const std::vector<std::string>& args) {
  if (!IsConversion(args) || args.size() != 3) return Usage();
  // IsConversion has let only the two switches through, so anything but kToUtf8 means kToCp437
  // from here on.
  const bool toUtf8 = args[0] == kToUtf8;
  const std::string& source = args[1];
  const std::string& target = args[2];
  // The services take names in code page 437, as the programs hold them.
  auto content = services::ReadWholeFile(services::Utf8ToCp437(source));
  if (!content)
    return Refuse(source, "NICHT LESBAR: "_cp + services::ErrorText(services::LastErrorCode()), target);
  std::string converted;
  if (toUtf8) {
    converted = ForEditing(*content);
  } else {
    EditedText edited = FromEditing(*content);
    // Refused() has to be asked before cp437 is used: FromEditing empties the text on a fault, and
    // writing it would leave an empty target.
    if (edited.Refused()) return Refuse(source, RefusalText(edited), target, RefusalLines(edited, Shown::kTerminal));
    converted = std::move(edited.cp437);
  }
  const std::string cpTarget = services::Utf8ToCp437(target);
  if (!services::ReplaceFile(cpTarget, converted))
    return Refuse(source, "SCHREIBEN FEHLGESCHLAGEN: "_cp + services::ErrorText(services::LastErrorCode()), target);
  // A new file has the upper-case name, as every file the suite makes.
  const std::string written = services::FindFile(cpTarget).value_or(target);
  // Counts the LFs, plus one for a last line without its own: "a\nb" gives 1 + 1 = 2 lines, an
  // empty text 0.
  const auto lines = std::count(converted.begin(), converted.end(), '\n') +
                     (!converted.empty() && converted.back() != '\n' ? 1 : 0);
  std::cout << services::CalledName() << ": " << source << " -> " << written << " (" << (toUtf8 ? "UTF-8" : "Codepage 437") << ", "
            << services::CountText(lines, "Zeile", "Zeilen") << ")\n";
  return 0;
}

}  // namespace konfig

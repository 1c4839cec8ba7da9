// The trainer's settings.  Defaults are the system's own values; an
// optional file SAPIENTRON.INI in the program directory and environment
// variables override them.  Secret values are never shown or logged.
#pragma once
#include <optional>
#include <string>

namespace services {

struct Settings {
  std::string scrambleKey = "Fd1#lE";     // CP437, for the four scrambled files
  std::string mixConstant = "q4Vx&r";     // CP437, the scrambler's mixing constant
  std::string overviewPassword = "%%QJ";  // CP437, the overview user "@@SA"
  // Printer target: empty (no printer), a device or file to append to, or
  // "|command" to pipe each printout into.
  std::string printer;
  // The character set of printouts when it is set: UTF-8 (true) or CP437.
  // Unset, a command (a spooler) gets UTF-8 and a device or file CP437.
  std::optional<bool> printerUtf8;
  // Seconds a printer command may take to take a printout and end; then
  // it is ended and the printer counts as switched off.
  double printerTimeout = 60;
  bool bell = true;  // tunes ring the terminal bell
  // How the picture viewer draws: "auto" (ask the terminal), "sixel",
  // "kitty" or "blocks"; the viewer reads the word.
  std::string pictureProtocol = "auto";
  // The tolerance of numerical questions in the platform exports (austausch),
  // a number with "," or "."; "0" asks for the exact value.
  std::string exchangeTolerance = "0";
  // How typed answers are judged (antworten_gross_klein): "genau", the
  // system's rule, tells upper from lower case; "egal" does not (a..z and
  // the umlauts), as learning platforms judge short answers by default.
  bool answerCaseIgnored = false;
  // SAPIENTRON.INI is there but could not be read: its keys and password
  // are unknown, and the built-in ones above stand in for them.
  bool fileUnreadable = false;
};

// The settings of this run, read once from the current directory and the
// environment.
const Settings& GetSettings();
// Reads the settings anew (tests change the directory or the environment).
void ReloadSettings();
// Parses the settings file text over the defaults (exposed for tests).
Settings ParseSettings(const std::string& fileText);

}  // namespace services

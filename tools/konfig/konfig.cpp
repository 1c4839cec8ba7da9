#include "tools/konfig/konfig.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "console/console.h"
#include "console/handover.h"
#include "console/runtime.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"
#include "tools/konfig/edittext.h"
#include "toolkit/menuaction.h"
#include "toolkit/vertmenu.h"

namespace konfig {

namespace {

constexpr int kBarAttr = 31;
constexpr int kBoxAttr = 112;
constexpr int kWarnAttr = 79;
constexpr int kMenuTop = 5;  // the frame's top row
constexpr int kMenuLeft = 21;
constexpr int kMenuWidth = 34;
constexpr int kMenuRowLimit = 22;

std::string Repeat(const std::string& ch, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += ch;
  return s;
}

// Longer text is cut as well, so the result fills exactly width columns and covers what stood
// there.
std::string Padded(std::string text, int width) {
  text.resize(static_cast<std::size_t>(width), ' ');
  return text;
}

void DrawBackground() {
  console::ShowCursor(false);
  console::PrintAt(Repeat("█"_cp, 80), 1, 1, 1);
  console::PrintAt(" │ KONFIG │ "_cp, 1, 3, kBarAttr);
  console::PrintAt(" │ SAPIENTRON "_cp, 1, 67, kBarAttr);
  console::PrintAt(Repeat("▒"_cp, 80 * 23), 2, 1, 0x17);
  console::PrintAt(Padded(" ↑↓ WÄHLEN   RETURN = AUSFÜHREN   ESC = ZURÜCK"_cp, 80), 25, 1, kBoxAttr);
}

// The entries in the toolkit's vertical menu under a title; the chosen
// entry (from 0), or -1 for Esc.
int ChooseEntry(const std::string& title, std::vector<std::string> entries, int current) {
  console::PrintAt(Padded(" " + title, kMenuWidth + 4), kMenuTop - 1, kMenuLeft, kBarAttr);
  console::Locate(kMenuTop, kMenuLeft);
  // The menu counts entries from 1, this function from 0: current 2 goes in as choice 3, and a
  // returned 3 comes out as 2.
  int choice = current + 1, action = toolkit::action::kModal;
  std::string key;
  toolkit::VERTMENU(entries, choice, kMenuWidth, kMenuRowLimit, key, action, console::Config());
  return key == "\x1b" ? -1 : choice - 1;
}

// A message on row 23 until a key is pressed.
void Tell(const std::string& text) {
  std::string line = " " + text.substr(0, 76) + " ";
  // A 40-byte line starts at 1 + 40 / 2 = 21; the longest, 76 + 2 = 78 bytes, starts at column 2.
  int col = 1 + (80 - static_cast<int>(line.size())) / 2;
  console::PrintAt(line, 23, col, kWarnAttr);
  console::WaitKey();
}

bool Executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

std::string SearchPath(const std::string& word) {
  if (word.find('/') != std::string::npos) return Executable(word) ? word : std::string{};
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + word;
    // X_OK also holds for a directory that may be searched, so the second test skips a directory
    // with the program's name.
    if (Executable(candidate) && std::filesystem::is_regular_file(candidate)) return candidate;
  }
  return {};
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// The edit could not be kept: why, on row 22, and the choice on row 23.
// True for J (the editor opens the same working copy again), false for N
// (the copy is discarded, the file stays as it is).
// Why an edit cannot be kept (row 22), with the places of a refusal listed
// above it (at most 21 rows), and the choice.
bool EditAgain(const std::string& why, const std::vector<std::string>& places = {}) {
  const int first = 22 - static_cast<int>(places.size());
  for (std::size_t i = 0; i < places.size(); ++i)
    console::PrintAt(Padded(std::string(" ").append(places[i], 0, 78), 80), first + static_cast<int>(i), 1, kWarnAttr);
  console::PrintAt(Padded(" " + why.substr(0, 76) + " ", 80), 22, 1, kWarnAttr);
  console::PrintAt(Padded(" J = NOCHMALS BEARBEITEN   N = ÄNDERUNG VERWERFEN (DATEI BLEIBT UNVERÄNDERT)"_cp, 80), 23,
                   1, kWarnAttr);
  for (;;) {
    int k = console::WaitKey();
    if (k == 'J' || k == 'j') return true;
    if (k == 'N' || k == 'n') return false;
  }
}

// The working copy the editor opens: UTF-8 in a directory of its own.
struct WorkingCopy {
  // The destructor removes the directory and its contents when EditFile returns. Keep one object
  // per directory: a copied WorkingCopy would remove it while the other still needs it. The error
  // code keeps a failed removal from throwing.
  std::string dir, path;
  ~WorkingCopy() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

bool WriteCopy(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so a full disk shows in the stream state tested next.
  out.close();
  return static_cast<bool>(out);
}

std::optional<std::string> ReadCopy(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  // An empty file only sets the fail bit of ss; str() still gives empty text, which keeps an
  // emptied copy apart from a missing one (nullopt).
  ss << in.rdbuf();
  return ss.str();
}

void ChooseTextFile() {
  int current = 0;
  for (;;) {
    auto files = EditableFiles();
    DrawBackground();
    int chosen = ChooseEntry("TEXTDATEI BEARBEITEN"_cp, files, current);
    if (chosen < 0) return;
    current = chosen;
    std::string message = EditFile(files[static_cast<std::size_t>(chosen)]);
    DrawBackground();
    if (!message.empty()) Tell(message);
  }
}

}  // namespace

// Built on the first call and kept until the program ends, so references to its entries stay
// valid. RunKonfig uses the position in this list as the menu choice, so the order counts.
const std::vector<MenuProgram>& MenuPrograms() {
  static const std::vector<MenuProgram> programs = {
      {"TRAINER SAPIENTRON"_cp, "sapi_5a", true},
      {"KLAUSUR ZUSAMMENSTELLEN"_cp, "klausur", false},
      {"EXPORT NACH ASCII"_cp, "ascii", false},
      {"IMPORT VON ASCII NACH DAX"_cp, "wandler", false},
      {"EXTRAKTE LINKEN"_cp, "fueger", false},
  };
  return programs;
}

std::vector<std::string> EditableFiles() {
  std::vector<std::string> files = {"SATZ.DAX",    "THEMEN.DAX", "ANZFRAGN.DAX", "THMFRAG.DAX",
                                    "GRAFIK.DAX",  "VERZ.DAX",   "PRINTER.DAX"};
  // The information texts, the teachers' notes (*.DOC, kept out of the
  // learners' list of texts), and the exported topic files that teachers
  // edit before an import (code page 437 with CR LF like the rest).
  for (const char* pattern : {"*.TXT", "*.DOC", "THEMA*.ASC"}) {
    std::vector<std::string> found;
    for (auto name : services::ListFiles(pattern)) {
      while (!name.empty() && name.back() == ' ') name.pop_back();
      found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

std::vector<std::string> EditorCommand() {
  std::vector<std::string> words;
  for (const char* var : {"VISUAL", "EDITOR"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      words = Words(v);
      // A variable holding only blanks gives no words, so the next one is tried. The first with a
      // word decides: if its program is not found, the result is empty and no other editor is
      // tried.
      if (!words.empty()) break;
    }
  }
  if (words.empty()) words = {"vi"};
  words[0] = SearchPath(words[0]);
  if (words[0].empty()) return {};
  return words;
}

std::string EditFile(const std::string& name) {
  auto editor = EditorCommand();
  if (editor.empty()) return "KEIN EDITOR GEFUNDEN - BITTE VISUAL ODER EDITOR SETZEN"_cp;
  auto original = services::ReadWholeFile(name);
  // A file that is there but cannot be read would reach the editor empty,
  // and saving it would put the edit in place of the unread content.
  if (!original && services::LastErrorCode() != services::kFileNotFound)
    return "DATEI NICHT LESBAR: "_cp + services::ErrorText(services::LastErrorCode());
  const std::string before = ForEditing(original.value_or(""));
  char dirTemplate[] = "/tmp/sapientron-edit-XXXXXX";
  if (!::mkdtemp(dirTemplate)) return "KEIN PLATZ FÜR DIE ARBEITSKOPIE"_cp;
  WorkingCopy copy{dirTemplate, std::string(dirTemplate) + "/" + services::Cp437ToUtf8(name)};
  // An incomplete working copy would come back as a cut file.
  if (!WriteCopy(copy.path, before)) return "KEIN PLATZ FÜR DIE ARBEITSKOPIE"_cp;
  std::vector<std::string> args(editor.begin() + 1, editor.end());
  args.push_back(copy.path);
  for (;;) {
    const int rc = console::RunChildProgram(editor[0], args);
    if (rc < 0) return "DER EDITOR KONNTE NICHT GESTARTET WERDEN"_cp;
    const auto after = ReadCopy(copy.path);
    std::string why;
    std::vector<std::string> places;
    if (!after) {
      why = "DIE ARBEITSKOPIE IST NICHT MEHR DA"_cp;
    } else if (*after == before) {
      return rc == 0 ? std::string{} : "DER EDITOR MELDET EINEN FEHLER - DATEI UNVERÄNDERT"_cp;
    } else if (rc != 0) {
      why = "DER EDITOR MELDET EINEN FEHLER"_cp;
    } else {
      const EditedText edited = FromEditing(*after);
      if (edited.Refused()) {
        why = RefusalText(edited) + " - NICHTS GESPEICHERT"_cp;
        places = RefusalLines(edited, Shown::kScreen);
      } else if (!original && edited.cp437.empty()) {
        return {};
      } else if (services::ReplaceFile(name, edited.cp437)) {
        return {};
      } else {
        why = "DATEI NICHT GESCHRIEBEN: "_cp + services::ErrorText(services::LastErrorCode());
      }
    }
    if (!EditAgain(why, places)) return {};
    // A copy the editor removed is made again from the file.
    if (!after && !WriteCopy(copy.path, before)) return "KEIN PLATZ FÜR DIE ARBEITSKOPIE"_cp;
  }
}

int RunKonfig() {
  std::vector<std::string> entries;
  int number = 1;
  for (auto& p : MenuPrograms()) entries.push_back(std::to_string(number++) + "  " + p.label);
  entries.push_back(std::to_string(number++) + "  " + "TEXTDATEI BEARBEITEN"_cp);
  entries.push_back(std::to_string(number++) + "  " + "ENDE"_cp);
  const int editEntry = static_cast<int>(MenuPrograms().size());
  const int endEntry = editEntry + 1;
  int current = 0;
  for (;;) {
    DrawBackground();
    int chosen = ChooseEntry("SAPIENTRON - KONFIGURATION"_cp, entries, current);
    if (chosen < 0 || chosen == endEntry) break;
    current = chosen;
    if (chosen == editEntry) {
      ChooseTextFile();
      continue;
    }
    const MenuProgram& p = MenuPrograms()[static_cast<std::size_t>(chosen)];
    std::string path = console::SuiteProgramPath(p.program);
    if (path.empty()) {
      Tell("PROGRAMM '"_cp + p.program + "' NICHT VORHANDEN"_cp);
      continue;
    }
    if (p.returns) {
      if (console::RunChildProgram(path, {}) < 0) Tell("PROGRAMM '"_cp + p.program + "' NICHT STARTBAR"_cp);
      continue;
    }
    console::HandOver(path, {}, "PROGRAMM '"_cp + p.program + "' NICHT STARTBAR"_cp, console::kExitRefused);
  }
  console::SetColour(7, 0);
  console::ClearScreen();
  console::ShowCursor(true);
  return console::kExitNormal;
}

}  // namespace konfig

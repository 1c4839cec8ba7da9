// The composer's start, its main screen with the topic menu, and the help
// page.
#include "composer/composer.h"

#include <cmath>
#include <string>
#include <vector>

#include "bank/linefiles.h"
#include "bank/records.h"
#include "composer/internal.h"
#include "console/console.h"
#include "console/handover.h"
#include "console/runtime.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"
#include "toolkit/vertmenu.h"

namespace composer {

namespace {

ComposerState g_state;

constexpr int kMenuRow = 5, kMenuColumn = 23, kMenuWidth = 31, kMenuRowLimit = 24;

void DrawMainScreen() {
  console::ClearScreen();
  Write(Run("┼"_cp, console::kCells), 1, 1, 112);
  Write(Run("█"_cp, 80), 1, 1, 1);
  Write(" *** SAPIENTRON *** │"_cp, 1, 1, 31);
  Write("│ Version 1.1 "_cp, 1, 67, 31);
  Write("│ KLAUSUR-VORBEREITUNG │"_cp, 1, 29, 79);
  Write(Run("█"_cp, 80), 25, 1, 1);
  Write(" F1-HILFE │"_cp, 25, 1, 31);
  Write(" F2-ANSEHEN │"_cp, 25, 12, 31);
  Write(" F3-LÖSCHEN │"_cp, 25, 25, 31);
  Write(" F4-DRUCKEN │"_cp, 25, 38, 31);
  Write(" F5-DATEI │"_cp, 25, 51, 31);
  Write("   ESC-ZURÜCK  "_cp, 25, 64, 31);
}

// A message on row 23 before the hand-over, when the bank is not there.
[[noreturn]] void MissingBankFile(std::string_view message) {
  Write(message, 23, 18, 79);
  WaitAnyKey();
  console::StartKonfig();
}

bool IsKey(const std::string& key, int code) { return key == console::key::StringOf(code); }

// The command of an F key of the main screen (F2 .. F6), or nothing.
using Command = void (*)();
Command CommandOf(const std::string& key) {
  if (IsKey(key, -console::key::kF2)) return ReviewExam;
  if (IsKey(key, -console::key::kF3)) return DeleteExam;
  if (IsKey(key, -console::key::kF4)) return PrintExam;
  if (IsKey(key, -console::key::kF5)) return WriteExamText;
  if (IsKey(key, -console::key::kF6)) return WriteExamPdf;
  return nullptr;
}

// About once a second while the menu waits, the cursor is put away on the
// status line and hidden.
void ParkCursor(double& lastPark) {
  double now = console::SecondsSinceMidnight();
  if (std::fabs(now - lastPark) < 1.0) return;
  lastPark = now;
  console::Locate(25, 71);
  console::ShowCursor(false);
}

// The menu's wait for a key ends when the cursor is due to be put away;
// once it is there, the wait lasts until the next key.
void WakeToParkCursor(double lastPark) {
  if (!console::CursorVisible() && console::CursorRow() == 25 && console::CursorColumn() == 71) return;
  const double left = lastPark + 1.0 - console::SecondsSinceMidnight();
  // Past midnight the time of day starts again from 0: due at once.
  console::WakeAfter(left > 1.0 ? 0.0 : left);
}

// The topic menu, one key per call, with the keys of the main screen: F1
// shows the help and the menu goes on, F2 .. F5 run their command, ESC
// hands over.  Returns the chosen topic (from 1), or 0 after a command
// (the main screen is then drawn anew).
//
// The menu is never closed: it stays on the screen under the prompts and
// messages of F3, F4 and F5, and the main screen drawn afterwards (or the
// rows restored for a chosen topic) replaces it.  The next opening saves
// what it covers afresh.
int TopicMenu(const std::vector<bank::TopicEntry>& topics) {
  std::vector<std::string> items;
  for (const auto& t : topics) items.push_back(t.topicTitle);
  auto& config = console::Config();
  int choice = 1, action = toolkit::action::kOpen;
  std::string key;
  double lastPark = -10;
  // A topic table without a line leaves no menu to show; the commands of
  // the main screen still work.
  bool menu = !items.empty();
  if (menu) console::Locate(kMenuRow, kMenuColumn);
  for (;;) {
    WakeToParkCursor(lastPark);
    if (menu)
      toolkit::VERTMENU(items, choice, kMenuWidth, kMenuRowLimit, key, action, config);
    else
      key = console::PollKey();
    if (key.empty()) {
      ParkCursor(lastPark);
      continue;
    }
    if (IsKey(key, console::key::kEsc)) console::StartKonfig();
    if (IsKey(key, -console::key::kF1)) {
      ShowHelp();
      action = toolkit::action::kContinue;
      continue;
    }
    if (Command command = CommandOf(key)) {
      command();
      return 0;
    }
    if (menu && action == toolkit::action::kSelected) return choice;
  }
}

// Step 7 to 9 of the main screen: the chosen topic is checked against the
// bank and browsed for marking.
void BrowseTopic(const bank::TopicEntry& topic) {
  auto& st = State();
  st.lastQuestion = topic.lastQuestion;
  st.firstQuestion = topic.firstQuestion;
  int length = static_cast<int>(topic.topicTitle.size());
  st.title = topic.topicTitle;
  st.titleColumn = static_cast<int>(std::floor(40.0 - length / 2.0));
  if (st.titleColumn == 0) st.titleColumn = 27;
  int first = st.firstQuestion, last = st.lastQuestion;
  // A topic whose first number lies above its last has no question to
  // show; it is refused like any other range that does not fit the bank.
  // A last topic of one question (first = last = the bank's size) is a
  // good range, as the trainer takes it.
  if (last == 0 || first == 0 || last > st.questionCount || first > last) {
    Write(" Fehler ! Dem Themenbereich wurden ungültige VON/BIS Zahlen zugeordnet. "_cp, 21, 5, 79);
    Write("         Bitte überprüfen Sie die Angelegenheit mit dem SETUP Programm. "_cp, 22, 5, 79);
    WaitAnyKey();
    return;
  }
  st.browseList.clear();
  for (int n = first; n <= last; ++n) st.browseList.push_back(static_cast<std::int16_t>(n));
  st.index = 1;
  BrowseQuestions(BrowseMode::kMarking);
}

// One round of the main screen: drawn anew, the bank looked at again, the
// topic menu, and what was chosen there.
void MainScreen() {
  auto& st = State();
  DrawMainScreen();
  if (!services::FileExists(bank::kQuestionFile)) MissingBankFile(" Es sind keine Fragen vorhanden... ");
  st.questionCount = bank::QuestionCount();
  if (!services::FileExists(bank::kTopicFile)) MissingBankFile(" Es wurde keine Themenauswahl installiert... ");
  console::ShowCursor(false);
  std::vector<bank::TopicEntry> topics = bank::ReadTopics();
  console::CellBuffer top;
  console::SaveRect(1, 1, 20, 80, top);
  int chosen = TopicMenu(topics);
  if (chosen == 0) return;
  console::RestoreRect(1, 1, 20, 80, top);
  if (st.marked < 0) st.marked = 0;
  BrowseTopic(topics[static_cast<std::size_t>(chosen - 1)]);
}

}  // namespace

ComposerState& State() { return g_state; }
void ResetState() { g_state = ComposerState{}; }

std::string Run(std::string_view character, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += character;
  return out;
}

void Write(std::string_view text, int row, int col, int attr) { console::PrintAt(text, row, col, attr); }

int WaitAnyKey() { return console::WaitKey(); }

void ShowHelp() {
  static const struct {
    int row;
    std::string text;
  } kLines[] = {
      {4, "Hier werden bis zu 200 Fragen aus verschiedenen Themenbereichen markiert"_cp},
      {5, "und für eine Prüfung zusammengestellt. Mit einem Matrix-oder HP-Laserjet"_cp},
      {6, "Drucker können die Texte auch aufs Papier gebracht werden. Ebenso ist die"_cp},
      {7, "Ausgabe als ASCII-Datei möglich. Somit können die Fragen mit nahezu jedem"_cp},
      {8, "Textprogramm weiterverarbeitet werden."_cp},
      {10, "Wählen Sie mit den Cursortasten einen Themenbereich und drücken anschlie-"_cp},
      {11, "ßend die RETURN-Taste. Sämtliche Fragen eines Themas können zur Auswahl am"_cp},
      {12, "Bildschirm betrachtet und markiert werden. Soll eine Frage übernommen "_cp},
      {13, "werden, so tippen Sie den Buchstaben 'J' ein. Ansonsten gehts mit der"_cp},
      {14, "LEERTASTE oder RETURN weiter. Zur Kontrolle der markierten Fragen befindet"_cp},
      {15, "sich am rechten oberen Bildschirmrand eine Anzeige."_cp},
      {17, "Mit der F2-Taste kann die zusammengestellte Prüfung nochmals begutachtet"_cp},
      {18, "und einzelne Fragen gelöscht bzw. hinzugefügt werden. Die F3-Taste löscht"_cp},
      {19, "die (alte) Klausurdatei. Die ASCII-Datei wird unter dem Namen 'KLAUSUR.TXT'"_cp},
      {20, "ins SAPIENTRON Verzeichnis kopiert."_cp},
      {21, "Mit F6 entstehen KLAUSUR.PDF und KLAUSUR-LOESUNG.PDF (Varianten A-F)."_cp},
      {22, "Wichtig! Die Datei 'KLAUSUR.NUR' muß im Programm-Verzeichnis sein."_cp},
  };
  console::CellBuffer saved;
  console::SaveRect(1, 1, console::kRows, console::kColumns, saved);
  // The red ground covers the whole inside of the frame (rows 3 .. 23,
  // columns 3 .. 78), so nothing of the main screen shows through it.
  for (int row = 3; row <= 23; ++row) Write(Run("█"_cp, 76), row, 3, 4);
  console::DrawBox(2, 2, 24, 79, 1, 79);
  for (const auto& line : kLines) Write(line.text, line.row, 4, 79);
  WaitAnyKey();
  console::RestoreRect(1, 1, console::kRows, console::kColumns, saved);
}

int RunComposer() {
  auto& config = console::Config();
  int display = console::DisplayType();
  if (display != 5 && display != 7) {
    std::string message = " Nur mit EGA/VGA und FARBMONITOR verwendbar ! ";
    console::Locate(12, 20);
    console::PrintText(message, false);
    WaitAnyKey();
    console::ClearScreen();
    console::SetColour(7, 0);
    console::SetExitMessage(message);
    throw console::ProgramExit{console::kExitRefused};
  }
  config = console::DisplayConfig{};
  config.displayType = static_cast<std::int16_t>(display);
  config.barAttr = config.boxAttr = config.itemAttr = 112;
  config.inactiveAttr = 52;
  config.highlightAttr = 31;
  for (;;) {
    try {
      MainScreen();
    } catch (const BackToMainScreen&) {
    } catch (const services::FileError& e) {
      // The composer's own reading of the bank and the exam file.
      try {
        HandleFileError(e.code, kOpOther);
      } catch (const BackToMainScreen&) {
      }
    }
  }
}

}  // namespace composer

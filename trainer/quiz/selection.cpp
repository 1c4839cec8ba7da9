// Question selection: the size and topic menus, the random draw, keyword
// learning and the prepared exam, and the PRÜFUNG commands built on them.
#include <algorithm>
#include <cmath>
#include <optional>

#include "bank/linefiles.h"
#include "bank/numbers.h"
#include "bank/records.h"
#include "console/console.h"
#include "console/runtime.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"
#include "services/strings.h"
#include "toolkit/fastfile.h"
#include "toolkit/vertmenu.h"
#include "trainer/quiz/draw.h"
#include "trainer/quiz/quiz.h"
#include "trainer/quiz/session_state.h"
#include "trainer/results/results.h"
#include "trainer/shell/restart.h"
#include "trainer/shell/state.h"

namespace trainer {

using namespace console;

namespace {

void WaitForAnyKey() {
  while (PollKey().empty()) {
  }
}

void StatusTime() {
  ShowCursor(false);
  PrintAt(TimeText(), 25, 71, 112);
}

// A message on row 23 over a saved screen (slot 4), until a key.
void RowMessage(const std::string& text, int col, int attr) {
  SaveScreen(4);
  PrintAt(text, 23, col, attr);
  WaitForAnyKey();
  RestoreScreen(4);
}

// A session without a single question is not started.
void RefuseEmptySession() { RowMessage(" Diese Auswahl enthält keine einzige Frage... "_cp, 17, 79); }

// Runs a vertical menu in its polling form at (row, col) until it is
// closed; the time of day keeps running on the status line.  Returns the
// closing key; choice is the entry chosen.
std::string PollMenu(std::vector<std::string>& items, int& choice, int width, int row, int col, bool oncePerSecond) {
  Locate(row, col);
  int action = toolkit::action::kOpen;
  std::string key;
  long lastSecond = -1;
  while (action != toolkit::action::kSelected) {
    // The wait for a key ends when the time on the status line changes.
    WakeAtNextSecond();
    toolkit::VERTMENU(items, choice, width, 24, key, action, Config());
    const long second = static_cast<long>(SecondsSinceMidnight());
    if (!oncePerSecond || second != lastSecond) {
      lastSecond = second;
      StatusTime();
    }
  }
  action = toolkit::action::kClose;
  toolkit::VERTMENU(items, choice, width, 24, key, action, Config());
  return key;
}

bool IsEnter(const std::string& key) { return key == "\r"; }

// The title column of a topic: the integer part of 40 - length / 2.
double TopicTitleColumn(const std::string& title) {
  return std::floor(40.0 - static_cast<double>(title.size()) / 2.0);
}

[[noreturn]] void BankSizeTooLarge() {
  ClearScreen();
  PrintAt(" Es können nicht mehr Fragen gestellt werden als vorhanden sind !!! "_cp, 12, 6, 79);
  PrintAt(" Korrigieren Sie den Fehler mit dem Konfigurationsprogramm.         ", 13, 6, 79);
  PrintAt(" Aus Gründen der Betriebssicherheit wird das Programm abgebrochen.  "_cp, 14, 6, 79);
  PrintAt(" - Weiter mit jeder Taste - ", 16, 26, 79);
  WaitForAnyKey();
  ClearScreen();
  PrintAt(std::string(kCells, "█"_cp[0]), 1, 1, 0);
  ClearScreen();
  throw TrainerRestart{};
}

void TopicSizeTooLarge() {
  DrawBox(19, 5, 22, 74, 1, 79);
  PrintAt(" ES KÖNNEN NICHT MEHR FRAGEN GESTELLT WERDEN ALS VORHANDEN SIND !!! "_cp, 20, 6, 79);
  PrintAt(" WÄHLEN SIE EINE KLEINERE ABFRAGEGRÖßE.                             "_cp, 21, 6, 79);
  PrintAt("│ - WEITER MIT JEDER TASTE - │"_cp, 23, 24, 79);
  WaitForAnyKey();
  ClearScreen();
  PrintAt(std::string(kCells, "█"_cp[0]), 1, 1, 0);
}

void AllModesOff() {
  auto& s = Session();
  s.learningMode = s.replayMode = s.formalExam = false;
}

// The number of questions of the chosen size entry.  A menu without any
// entry (a size file without an item) still closes with Enter: that is a
// size of 0, which the command refuses, never the size of an earlier
// session or the whole topic.
std::int16_t ChosenSize(const std::vector<bank::SizeEntry>& sizes, int choice) {
  if (choice < 1 || static_cast<std::size_t>(choice) > sizes.size()) return 0;
  return sizes[static_cast<std::size_t>(choice - 1)].questions;
}

// A list of numbers as the session's question list.
void SetQuestionList(const std::vector<double>& numbers) {
  auto& s = Session();
  s.questionList = numbers;
  s.sessionSize = static_cast<std::int16_t>(numbers.size());
}

}  // namespace

// ---- Size menus -------------------------------------------------------------

namespace {

// Offers the entries of a size file in a menu at (row, col), after saving
// rows 1..20 into under; the number of questions of the chosen entry, or
// nothing when the menu was left with Esc.
std::optional<std::int16_t> OfferSizes(const char* file, int row, int col, CellBuffer& under) {
  ShowCursor(false);
  const auto sizes = bank::ReadSizes(file);
  std::vector<std::string> items;
  for (const auto& e : sizes) items.push_back(e.menuText);
  SaveRect(1, 1, 20, kColumns, under);
  int choice = 1;
  const std::string key = PollMenu(items, choice, 11, row, col, false);
  if (!IsEnter(key)) return std::nullopt;
  return ChosenSize(sizes, choice);
}

// A teacher may have put a new bank in place since the trainer started: an
// exam is drawn from the bank as it is now, not as it was at the start.
void RecountQuestions() {
  if (services::FileExists(bank::kQuestionFile)) Trainer().questionCount = bank::QuestionCount();
}

}  // namespace

Selection ChooseBankSize() {
  auto& s = Session();
  RecountQuestions();
  CellBuffer under;
  const auto value = OfferSizes(bank::kBankSizeFile, 6, 25, under);
  if (value) {
    s.sessionSize = *value;
    s.upperBound = Trainer().questionCount;
    s.lowerBound = 1;
    if (Trainer().questionCount < *value) BankSizeTooLarge();
  }
  RestoreRect(1, 1, 20, kColumns, under);
  return value ? Selection::kChosen : Selection::kEscaped;
}

Selection ChooseTopicSize() {
  auto& s = Session();
  // THMFRAG.DAX is not checked first: a missing file is a missing file
  // for the error handler.
  CellBuffer under;
  const auto value = OfferSizes(bank::kTopicSizeFile, 10, 50, under);
  if (value) {
    if (s.sessionSize < *value) {
      TopicSizeTooLarge();
      return Selection::kFailed;
    }
    s.sessionSize = *value;
    s.titleColumn = TopicTitleColumn(s.sessionTitle);
  }
  RestoreRect(1, 1, 20, kColumns, under);
  RestoreScreen(6);
  return value ? Selection::kChosen : Selection::kEscaped;
}

// ---- Topic menu -------------------------------------------------------------

Selection ChooseTopic() {
  auto& s = Session();
  RecountQuestions();
  s.lowerBound = s.upperBound = 0;
  s.sessionSize = 0;
  s.sessionTitle.clear();
  if (!services::FileExists(bank::kTopicFile) || services::FileSizeByName(bank::kTopicFile) == 0) {
    RowMessage(" Es wurde keine Themenauswahl installiert... ", 18, 79);
    return Selection::kCancelled;
  }
  ShowCursor(false);
  const auto topics = bank::ReadTopics();
  std::vector<std::string> titles;
  for (const auto& t : topics) titles.push_back(t.topicTitle);
  SaveScreen(6);
  int choice = 0;
  const std::string key = PollMenu(titles, choice, 31, 6, 23, true);
  if (!IsEnter(key)) {
    RestoreScreen(6);
    return Selection::kCancelled;
  }
  if (choice >= 1 && static_cast<std::size_t>(choice) <= topics.size()) {
    const auto& t = topics[static_cast<std::size_t>(choice - 1)];
    s.upperBound = bank::NumericValue(t.lastText);
    s.lowerBound = bank::NumericValue(t.firstText);
    s.sessionSize = bank::RoundToInteger(s.upperBound - s.lowerBound + 1);
    s.sessionTitle = t.topicTitle;
    s.titleColumn = TopicTitleColumn(t.topicTitle);
  }
  const double count = Trainer().questionCount;
  if (s.upperBound == 0 || s.lowerBound == 0 || s.upperBound > count || s.lowerBound > count) {
    PrintAt(" Fehler ! Dem Themenbereich wurden ungültige VON/BIS Zahlen zugeordnet. "_cp, 21, 5, 78);
    PrintAt("         Bitte überprüfen Sie die Angelegenheit mit dem SETUP Programm. "_cp, 22, 5, 78);
    WaitForAnyKey();
    SetColour(7, 0);
    ClearScreen();
    return Selection::kFailed;
  }
  return Selection::kChosen;
}

// ---- The draw ---------------------------------------------------------------

void DrawQuestions() {
  auto& s = Session();
  SaveScreen(7);
  DrawBox(13, 18, 15, 65, 1, 79);
  PrintAt(" BITTE WARTEN, DIE FRAGEN WERDEN AUSGEWÄHLT ! "_cp, 14, 19, 207);
  auto list = DrawDistinct(s.lowerBound, s.upperBound, s.sessionSize, [] { return SecondsSinceMidnight(); });
  SetQuestionList(list);
  RestoreScreen(7);
}

// ---- Keyword learning ---------------------------------------------------------

void KeywordLearning() {
  auto& s = Session();
  if (!services::FileExists(bank::kKeywordIndexFile) || services::FileSizeByName(bank::kKeywordIndexFile) == 0) {
    RowMessage(" Es wurde keine Stichwort-Abfrage installiert... ", 17, 79);
    return;
  }
  if (!services::FileExists(bank::kKeywordFile) ||
      bank::KeywordRecordCount(services::FileSizeByName(bank::kKeywordFile)) == 0) {
    RowMessage(" Die Datei STICHWT.DAX fehlt... ", 25, 78);
    return;
  }
  CellBuffer whole;
  SaveRect(1, 1, kRows, kColumns, whole);
  std::vector<std::string> keywords;
  for (;;) {
    SetClock(1, 72, 31, false);
    ClearScreen();
    if (services::FileSizeByName(bank::kKeywordIndexFile) <= 0) {
      RestoreRect(1, 1, kRows, kColumns, whole);
      return;
    }
    const int n = toolkit::FastFileLoad(bank::kKeywordIndexFile);
    if (services::LastError()) {
      // The list stays as far as it was loaded before.
      PrintText(services::ErrorText(services::LastErrorCode()), false);
    } else {
      std::vector<std::string> lines(static_cast<std::size_t>(n));
      toolkit::FastFileLines(lines);
      // A keyword has at most 26 characters.
      keywords.clear();
      for (const auto& line : lines) keywords.push_back(line.substr(0, bank::kKeywordWidth));
    }
    const std::string arrows = {'(', 27, 25, 24, 26, ')'};  // the glyphs of the cursor keys
    PrintAt(" STICHWORT-WAHL:   BITTE DIE CURSOTASTEN " + arrows + " BETÄTIGEN. AUSWAHL MIT RETURN.  "_cp, 1, 1, 31);
    PrintAt(std::string(80, "─"_cp[0]), 2, 1, 112);
    PrintAt(std::string(80, "─"_cp[0]), 24, 1, 112);
    PrintAt("                       │ STICHWORT-WAHL BEENDEN MIT [ESC] │                     "_cp, 25, 1, 31);
    std::vector<std::string> items;
    for (const auto& k : keywords) items.push_back(bank::PaddedKeyword(k));
    if (items.empty()) {
      RestoreRect(1, 1, kRows, kColumns, whole);
      SetColour(0, 7);
      return;
    }
    int chosen = 0;
    for (;;) {
      int count = static_cast<int>(items.size());
      int keyCode = 0;
      PickList(items, 1, count, keyCode, 112, 23, 21, 3, 1, 3, 1);
      if (keyCode == key::kEsc) {
        RestoreRect(1, 1, kRows, kColumns, whole);
        SetColour(0, 7);
        return;
      }
      if (keyCode == key::kEnter) {
        chosen = count;
        break;
      }
    }
    const bank::KeywordRecord record = bank::ReadKeywordRecord(chosen);
    std::vector<double> numbers(record.keywordQuestions.begin(), record.keywordQuestions.end());
    SetQuestionList(numbers);
    if (s.sessionSize == 0) {
      RefuseEmptySession();
      continue;
    }
    s.currentIndex = 1;
    std::string title = keywords[static_cast<std::size_t>(chosen - 1)];
    title.erase(std::remove(title.begin(), title.end(), ' '), title.end());
    s.sessionTitle = title;
    s.titleColumn = 39.0 - static_cast<double>(title.size()) / 2.0;
    s.learningMode = true;
    StartSession();
  }
}

// ---- Prepared exam ------------------------------------------------------------

Selection ReadPreparedExam() {
  auto& s = Session();
  if (!services::FileExists(bank::kExamFile)) {
    PrintAt(" Klausur-Datei ist nicht vorhanden...", 23, 23, 79);
    WaitForAnyKey();
    return Selection::kMissing;
  }
  s.titleColumn = 36;
  s.sessionTitle = "KLAUSUR";
  const auto numbers = bank::ReadExamList();
  SetQuestionList(std::vector<double>(numbers.begin(), numbers.end()));
  if (s.sessionSize == 0) {
    RefuseEmptySession();
    return Selection::kEmpty;
  }
  // An exam is refused before its first question rather than broken off in
  // the middle at a number the bank does not have.  (A missing bank is the
  // session's missing file.)
  if (services::FileExists(bank::kQuestionFile)) {
    const int count = bank::QuestionCount();
    for (int n : numbers)
      if (n < 1 || n > count) {
        const std::string text = " Die Klausur enthält die Frage "_cp + std::to_string(n) +
                                 ", die es in FRAGEN.DAX nicht gibt... ";
        RowMessage(text, 41 - static_cast<int>(text.size()) / 2, 79);
        return Selection::kInvalid;
      }
  }
  return Selection::kChosen;
}

// ---- The PRÜFUNG commands -------------------------------------------------------

CommandEnd WholeBankExam() {
  auto& s = Session();
  s.sessionTitle = "GESAMTPRÜFUNG"_cp;
  if (ChooseBankSize() != Selection::kChosen) return CommandEnd::kDone;
  if (s.sessionSize <= 0) {
    RefuseEmptySession();
    RestoreScreen(1);
    return CommandEnd::kDone;
  }
  ClearEvaluationFields();
  s.titleColumn = 34;
  DrawQuestions();
  s.currentIndex = 1;
  AllModesOff();
  StartSession();
  RestoreScreen(1);
  return CommandEnd::kDone;
}

CommandEnd TopicExam() {
  auto& s = Session();
  const Selection topic = ChooseTopic();
  if (topic == Selection::kCancelled) return CommandEnd::kDone;
  if (topic == Selection::kFailed) return CommandEnd::kRebuildMainScreen;
  const Selection size = ChooseTopicSize();
  if (size == Selection::kFailed) return CommandEnd::kRebuildMainScreen;
  if (size != Selection::kChosen) return CommandEnd::kDone;
  if (s.sessionTitle.empty()) return CommandEnd::kRebuildMainScreenUncleared;
  if (s.sessionSize <= 0) {
    RefuseEmptySession();
    RestoreScreen(1);
    return CommandEnd::kDone;
  }
  ClearEvaluationFields();
  DrawQuestions();
  s.currentIndex = 1;
  AllModesOff();
  StartSession();
  RestoreScreen(1);
  return CommandEnd::kDone;
}

CommandEnd KeywordExam() {
  auto& s = Session();
  AllModesOff();
  s.learningMode = true;
  KeywordLearning();
  return CommandEnd::kDone;
}

CommandEnd PreparedExam() {
  auto& s = Session();
  ClearEvaluationFields();
  if (ReadPreparedExam() != Selection::kChosen) {
    RestoreScreen(1);
    return CommandEnd::kDone;
  }
  s.currentIndex = 1;
  AllModesOff();
  s.formalExam = true;
  StartSession();
  RestoreScreen(1);
  return CommandEnd::kDone;
}

}  // namespace trainer

#include "trainer/shell/viewer.h"

#include <algorithm>
#include <vector>

#include "bank/textitem.h"
#include "services/cp437.h"
#include "services/filecrpt.h"
#include "services/files.h"
#include "services/strings.h"
#include "toolkit/vertmenu.h"
#include "trainer/shell/state.h"

namespace trainer {

using namespace console;

namespace {

constexpr int kTextTop = 3, kTextLeft = 2;

// The text window of the viewer settings: 21 rows on the 25-row screen
// (the 43-row mode has 40, which this screen cannot show), 78 columns at
// width 80, 38 at width 40.
int TextRows() { return Trainer().viewerMode == 7 ? 21 : std::min(40, kRows - 4); }
int TextColumns() { return Trainer().viewerWidth == 80 ? 78 : 38; }

void DrawStatusLine(int topLine) {
  PrintAt(std::string(kColumns, "█"_cp[0]), 25, 1, 1);
  ShowCursor(false);
  std::string text = " Zeile:" + services::NumberText(topLine) + " │   VOR-UND ZURÜCKBLÄTTERN MIT "_cp + "\x19\x18" +
                     " CURSORTASTEN  │  ZURÜCK mit [ESC]  "_cp;
  // From line 100 on the text is longer than the row: its end falls off
  // the screen.
  if (text.size() > kColumns) text.resize(kColumns);
  PrintAt(text, 25, 1, 31);
}

// The prepared exam as text (written by the composer beside the bank):
// the learners must not read it before they sit it.
bool NotForLearners(const std::string& listedName) {
  return services::MatchesPattern("KLAUSUR.TXT", services::TrimRight(listedName));
}

}  // namespace

void ChooseTextFile(std::string_view pattern, std::string& result, DisplayConfig& config) {
  result.clear();
  if (services::FileCount(pattern) == 0) return;
  std::vector<std::string> list = services::ListFiles(pattern);
  std::erase_if(list, [](const std::string& name) { return NotForLearners(name); });
  if (list.empty()) return;
  int choice = 1;
  int action = toolkit::action::kOpen;
  std::string key;
  do toolkit::VERTMENU(list, choice, 12, 24, key, action, config);
  while (action != toolkit::action::kSelected);
  if (!(key.size() == 1 && key[0] == key::kEsc) && choice >= 1 && choice <= static_cast<int>(list.size()))
    result = list[static_cast<std::size_t>(choice - 1)];
  action = toolkit::action::kClose;
  toolkit::VERTMENU(list, choice, 12, 24, key, action, config);
}

void ShowTextFile(std::string_view viewFile) {
  const std::string name = services::TrimRight(viewFile);
  const int rows = TextRows(), columns = TextColumns();
  ClearScreen();
  PrintAt(std::string(kColumns, "█"_cp[0]), 1, 1, 1);
  PrintAt("│ *** SAPIENTRON *** │"_cp, 1, 29, 31);
  DrawBox(2, 1, rows + 3, columns + 2, 1, kKeepAttr);

  std::optional<std::string> content;
  if (!name.empty() && services::FileExists(name)) content = services::ReadWholeFile(name);
  if (!content) {
    PrintAt(" Die Text-Dateien müssen zuerst angelegt werden... "_cp, 12, 15, 78);
    while (PollKey().empty()) {
    }
    return;
  }
  // A DOS text file may end with Ctrl-Z: the text ends there.
  std::vector<std::string> lines = services::SplitLines(bank::BeforeEndOfFile(*content));
  content.reset();
  if (static_cast<int>(lines.size()) > kViewerMaxLines) lines.resize(kViewerMaxLines);
  const int lineCount = static_cast<int>(lines.size());
  int topLine = 1;

  bool redrawText = true;
  for (;;) {
    if (redrawText) {
      Locate(kTextTop, kTextLeft);
      PrintLines(lines, static_cast<std::size_t>(topLine - 1), rows, Trainer().viewerColumn, columns, 7);
      redrawText = false;
    }
    DrawStatusLine(topLine);
    std::string k;
    while ((k = PollKey()).empty()) {
    }
    const int code = key::CodeOf(k);
    if (code == key::kEsc) {
      ClearScreen();
      return;
    }
    // The window never starts below the line that shows the end of the
    // file on its last row.
    const int lastTop = std::max(1, lineCount - rows + 1);
    int wanted = topLine;
    if (code == -key::kDown) wanted = topLine + 1;
    else if (code == -key::kUp) wanted = topLine - 1;
    else if (code == -key::kPgDn) wanted = topLine + rows;
    else if (code == -key::kPgUp) wanted = topLine - rows;
    else if (code == -key::kHome) wanted = 1;
    else if (code == -key::kEnd) wanted = lastTop;
    wanted = std::clamp(wanted, 1, lastTop);
    if (wanted != topLine) {
      topLine = wanted;
      redrawText = true;
    }
  }
}

}  // namespace trainer

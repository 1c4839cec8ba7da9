// GIFT out of the bank and back in: the demo bank's round trip, a table of
// texts full of GIFT syntax, the import's rules for each kind of question,
// and the refusals that leave the bank as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "bank/linefiles.h"
#include "bank/numbers.h"
#include "exchange/giftwrite.h"
#include "exchange_testing.h"
#include "services/cp437.h"
#include "services/strings.h"

namespace {

namespace fs = std::filesystem;
using exchangetest::Austausch;
using exchangetest::Record;
using testsupport::TempDir;

using exchangetest::Fields;
using exchangetest::FieldsOf;
using exchangetest::Rtrim;

// Compares what a reader sees rather than the bytes, so choices may come back wrapped differently.
// Each field has an expectation of its own, which lets one run show every field that differs;
// number is the question's number counted from 1, for the messages.
void ExpectSameFields(const bank::BankRecord& was, const bank::BankRecord& is, int number) {
  const Fields a = FieldsOf(was), b = FieldsOf(is);
  EXPECT_EQ(a.text, b.text) << "question " << number;
  EXPECT_EQ(a.choices, b.choices) << "question " << number;
  EXPECT_EQ(a.solution, b.solution) << "question " << number;
  EXPECT_EQ(a.points, b.points) << "question " << number;
  EXPECT_EQ(a.help, b.help) << "question " << number;
  EXPECT_EQ(a.questionLines, b.questionLines) << "question " << number;
  EXPECT_EQ(a.answerLength, b.answerLength) << "question " << number;
  EXPECT_EQ(a.highestChoice, b.highestChoice) << "question " << number;
}

class Gift : public testsupport::InProgramDir {
 protected:
  // Exports the bank of dir_ as GIFT, imports it into an empty
  // installation and returns that installation's records.
  std::vector<bank::BankRecord> ThroughGift(TempDir& empty, exchangetest::Run* importRun = nullptr) {
    // ASSERT cannot be used in a function that returns a value, so a failed export or import is
    // recorded with EXPECT and the round trip goes on to its end.
    exchangetest::Run exported = Austausch({"gift", "bank.gift"});
    EXPECT_EQ(exported.status, 0) << exported.report;
    exportReport_ = exported.report;
    empty.Write("BANK.GIFT", dir_.Read("BANK.GIFT"));
    // Austausch works on the current directory, so the import needs the switch to the empty
    // installation. Nothing between the two switches returns early, and the test is back in dir_
    // before its next run or check.
    fs::current_path(empty.Path());
    exchangetest::Run imported = Austausch({"import", "bank.gift"});
    fs::current_path(dir_.Path());
    EXPECT_EQ(imported.status, 0) << imported.report;
    if (importRun) *importRun = imported;
    return exchangetest::Records(empty);
  }
  std::string exportReport_;  // the report of the last export
};

// Uses the comparison by fields: the demo's choices may be laid out anew by the import, while
// their texts, solutions, points and explanations must stay the same.
TEST_F(Gift, DemoBankComesBackFieldByFieldInAnEmptyInstallation) {
  exchangetest::CopyDemoBank(dir_);
  const std::vector<bank::BankRecord> original = exchangetest::Records(dir_);
  ASSERT_EQ(original.size(), 80u);
  TempDir empty;
  exchangetest::Run imported;
  const std::vector<bank::BankRecord> back = ThroughGift(empty, &imported);
  // The sizes must agree before the loop, which uses one index for both lists.
  ASSERT_EQ(back.size(), original.size()) << imported.report;
  for (std::size_t n = 0; n < original.size(); ++n) ExpectSameFields(original[n], back[n], static_cast<int>(n + 1));

  // The file carries the export's mark, and every choice question of the
  // demo went out as one: the report names no fallback to a short answer.
  const std::string gift = dir_.Read("BANK.GIFT");
  // rfind with position 0 looks at the start of the text alone: the mark must be the very first
  // thing in the file.
  EXPECT_EQ(gift.rfind(std::string(exchange::kGiftMark), 0), 0u);
  EXPECT_EQ(exportReport_.find("keine erkennbaren Auswahlzeilen"), std::string::npos) << exportReport_;
  int oneDigit = 0;
  // The expected number is worked out from the bank itself: a question whose answer is at most one
  // digit long counts as a choice question. Each comparison adds 0 or 1.
  for (const bank::BankRecord& r : original) oneDigit += bank::PrepareQuestion(r.question).answerLength <= 1;
  const std::string choices = std::to_string(oneDigit) + " Auswahlfragen";
  // The colon and blank in front fix where the number begins; without them "5 Auswahlfragen" would
  // also be found inside "75 Auswahlfragen".
  EXPECT_NE(exportReport_.find(": " + choices), std::string::npos) << exportReport_;
  // The swap leaves nothing but the bank behind (no staging file, no
  // swap record).
  std::vector<std::string> files;
  for (const auto& [file, content] : exchangetest::Snapshot(empty)) files.push_back(file);
  // Snapshot sorts by name, so the expected names must stand in alphabetical order. Neither
  // GRAFIK.DAX nor a picture is among them, as the GIFT file is all that was carried over.
  EXPECT_EQ(files, (std::vector<std::string>{"BANK.GIFT", "FRAGEN.DAX", "HELP.DAX", "THEMEN.DAX"}));
  // The topics come back with their titles and ranges.
  const auto topics = bank::ParseTopics(dir_.Read("THEMEN.DAX"));
  const auto topicsBack = bank::ParseTopics(empty.Read("THEMEN.DAX"));
  ASSERT_EQ(topicsBack.size(), topics.size());
  for (std::size_t t = 0; t < topics.size(); ++t) {
    EXPECT_EQ(topicsBack[t].topicTitle, topics[t].topicTitle);
    EXPECT_EQ(topicsBack[t].firstQuestion, topics[t].firstQuestion);
    EXPECT_EQ(topicsBack[t].lastQuestion, topics[t].lastQuestion);
  }
}

// Texts that are GIFT syntax, escapes, umlauts and the glyphs of CP437
// (bytes 1..31 among them).
const std::vector<std::string> kNastyTexts = {
    "{Mengenklammer} und {} leer",
    "~Tilde~ vorn und hinten~",
    "a=b == c, x := y =",
    "Doppelpunkt: :: und ::Name::",
    "#1 ## #### Raute #",
    R"(C:\DOS\ und \n kein Umbruch, \\ zwei, \{ \} \:)",
    "Umlaute äöü ÄÖÜ ß"_cp,
    "Glyphen ☺☻♥♦♣♠ •◘○ ↑↓→← ░▒▓█ ½ ± ≥ π"_cp,
    "// kein Kommentar",
    "$CATEGORY: keine Kategorie",
    "[html] <b>fett</b> &amp; &lt;p&gt;",
    "Stern * und \\* und ?",
    "\"Anführung\" 'einfach' `schräg`"_cp,
};

// Each of the 13 texts gives two questions, one with choices and one with a short answer, so 26
// records go through the file. Every text thus stands in question lines, choices, explanations and
// solutions, places where GIFT reads its special characters differently.
TEST_F(Gift, TextsFullOfGiftSyntaxSurviveExportAndImportUnchanged) {
  std::vector<bank::BankRecord> records;
  // Varies the points from text to text. Row 0 gives the choice question "0" and the short answer
  // a blank, which stands for 1; row 1 gives a blank and "2"; row 3 gives "3" and a blank.
  int row = 0;
  // Points as the bank writes them: blank for 1.
  auto points = [](int n) { return n == 1 ? std::string() : std::to_string(n); };
  for (const std::string& t : kNastyTexts) {
    // Leading blanks, an empty line in the middle and a second use of the text: the explanation
    // must keep its line layout as well as its characters.
    const std::vector<std::string> help = {"  " + t, "", "Zweite Zeile: " + t};
    // A choice question laid out as the bank's questions are.
    records.push_back(
        Record({t, "   Einzug: " + t, "", "   1)  " + t, "   2)  anders"}, "2", "1", "2", "1", points(row % 4), help));
    // A short answer whose solution is the text without its blanks.
    records.push_back(Record({t}, "1", "27", "1", services::RemoveBlanks(t).substr(0, 27), points(row % 3 + 1), help));
    ++row;
  }
  // The slash matters most here: it separates the levels of a GIFT category, yet this one must
  // come back as part of a single title.
  const std::string title = "Thema {a}=~#: \\/ ä☺"_cp;
  // TopicLine takes the last question before the first, the order of the columns in THEMEN.DAX.
  // One topic covers all 26 questions, so no extra category arises.
  exchangetest::WriteBank(dir_, records, *bank::TopicLine(static_cast<int>(records.size()), 1, title) + "\r\n");
  TempDir empty;
  const std::vector<bank::BankRecord> back = ThroughGift(empty);
  ASSERT_EQ(back.size(), records.size());
  for (std::size_t n = 0; n < records.size(); ++n) {
    // Stricter than ExpectSameFields: Describe keeps line numbers and indentation. This works
    // because the records above already have the layout that the import gives a question.
    EXPECT_EQ(exchangetest::Describe(back[n]), exchangetest::Describe(records[n])) << "question " << n + 1;
  }
  const auto topics = bank::ParseTopics(empty.Read("THEMEN.DAX"));
  ASSERT_EQ(topics.size(), 1u);
  EXPECT_EQ(topics[0].topicTitle, title);
}

// A backslash goes in front of ~ = # { } : and the backslash itself, and a line end becomes \n in
// two characters. In C:\DOS the backslash is doubled but the one added before the colon is not, so
// an escape is not escaped again.
TEST(GiftEscape, EscapesTheSpecialCharactersAndTheLineEnd) {
  const std::pair<std::string, std::string> cases[] = {
      {"a~b=c#d", R"(a\~b\=c\#d)"},
      {"{x}:y", R"(\{x\}\:y)"},
      {R"(C:\DOS)", R"(C\:\\DOS)"},
      {"zwei\nZeilen", R"(zwei\nZeilen)"},
      {"ohne Sonderzeichen * ? / [ ] - > %", "ohne Sonderzeichen * ? / [ ] - > %"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(exchange::GiftEscape(text), escaped) << text;
}

TEST_F(Gift, TheReportNamesWhatCouldNotGoOutAsItIs) {
  // Three records, each with one peculiarity: the first has answer length 1 and four choices but
  // no choice lines, the second has no solution, the third lies outside the topic, whose line
  // covers questions 1 to 2.
  exchangetest::WriteBank(dir_,
                          {Record({"Welche Antwort ist richtig?", "(siehe Tafel)"}, "1", "1", "4", "3", "", {}),
                           Record({"Ohne Lösung"}, "1", "5", "1", "", "", {}),
                           Record({"Außerhalb jedes Themas"}, "1", "5", "1", "Rest", "", {})},
                          "2   1    Tafel\r\n");
  exchangetest::Run exported = Austausch({"gift", "bank.gift"});
  ASSERT_EQ(exported.status, 0);
  const std::string gift = dir_.Read("BANK.GIFT");
  // A choice question without choice lines: a short answer with its digit.
  EXPECT_NE(exported.report.find("Frage 1: keine erkennbaren Auswahlzeilen"), std::string::npos) << exported.report;
  // The whole answer block is compared, braces included, so the digit 3 must be the sole answer.
  EXPECT_NE(gift.find("{\n\t=3\n}"), std::string::npos) << gift;
  // A record the trainer cannot ask is left out.
  EXPECT_NE(exported.report.find("Frage 2: unvollständig"), std::string::npos) << exported.report;
  EXPECT_EQ(gift.find("Ohne Lösung"), std::string::npos) << gift;
  // A question of no topic goes into a category of its own.
  EXPECT_NE(exported.report.find("1 Fragen ohne Themenbereich"), std::string::npos) << exported.report;
  // The comment in the file still says question 3 although question 2 was left out: the numbers
  // are those of the bank, not of the export.
  EXPECT_NE(gift.find("$CATEGORY: $course$/top/Ohne Themenbereich\n\n// Frage 3:"), std::string::npos) << gift;
  // Imported again, the choice question is the one-digit question it was.
  TempDir empty;
  // ThroughGift exports again to the same name, which succeeds without being told to replace
  // because the file there is the program's own.
  const auto back = ThroughGift(empty);
  // Question 2 did not go out, so three records come back as two.
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(exchangetest::Describe(back[0]), exchangetest::Describe(exchangetest::Records(dir_)[0]));
}

// ------------------------------------------------------------------ import

// An installation with one question; the import appends after it.
class GiftImport : public testsupport::InProgramDir {
 protected:
  void SetUp() override {
    // The base class goes first, because WriteStartingBank writes into dir_, which belongs to it.
    InProgramDir::SetUp();
    WriteStartingBank();
  }
  // Compared as a whole record after an import, to show that appending leaves the questions
  // already there as they were.
  const bank::BankRecord kExisting = Record({"Vorhandene Frage"}, "1", "5", "1", "ALT", "", {"Hilfe"});
  void WriteStartingBank() { exchangetest::WriteBank(dir_, {kExisting}, "1   1    Bestand\r\n"); }
  // The choices in the file's order unless told otherwise.
  exchangetest::Run Import(const std::string& gift, const std::string& order = "--reihenfolge=behalten") {
    dir_.Write("IN.GIFT", gift);
    return Austausch({"import", "in.gift", order});
  }
};

// One question and what the import must make of it. The expected texts carry no trailing blanks;
// the test trims the record's fields before it compares them.
struct ImportCase {
  const char* gift;
  std::vector<std::string> lines;  // expected text lines of question 2 (UTF-8)
  std::string solution, answerLength, highestChoice;
  const char* reported;  // a text the report holds, or ""
};

// True/false becomes a choice between "Richtig" as 1 and "Falsch" as 2, so {FALSE} has the
// solution 2. Numbers and short answers become typed answers of length 10 with highest choice 1, a
// decimal point turning into a comma: {#2.5} gives "2,5". Choices follow the text after a blank
// line.
TEST_F(GiftImport, EachKindBecomesTheQuestionOfTheBank) {
  const ImportCase cases[] = {
      {"::W::Die Erde ist rund. {T}", {"Die Erde ist rund.", "", "   1)  Richtig", "   2)  Falsch"}, "1", "1", "2", ""},
      {"Der Mond ist aus Käse. {FALSE}",
       {"Der Mond ist aus Käse.", "", "   1)  Richtig", "   2)  Falsch"},
       "2",
       "1",
       "2",
       ""},
      {"Wie viel ist 1,5 + 1? {#2.5}", {"Wie viel ist 1,5 + 1?"}, "2,5", "10", "1", ""},
      {"Genau? {#=-0,75:0}", {"Genau?"}, "-0,75", "10", "1", ""},
      {"Hauptstadt? {=Paris}", {"Hauptstadt?"}, "Paris", "10", "1", ""},
      {"Farbe? {=rot #gut ~blau #nein ~grün}",
       {"Farbe?", "", "   1)  rot", "   2)  blau", "   3)  grün"},
       "1",
       "1",
       "3",
       "Rückmeldungen zu einzelnen Antworten"},
      {"[html]<p>Was ist <b>H<sub>2</sub>O</b>?</p><p>Eis &amp; Dampf &#252;ber &#xE4;&lt;&gt;</p>{=Wasser}",
       {"Was ist H2O?", "Eis & Dampf über ä<>"},
       "Wasser",
       "10",
       "1",
       ""},
      {"Preis in €? {=5 Euro}", {"Preis in ??"}, "5 Euro", "10", "1", "durch \"?\" ersetzt: €"},
      // As a platform's own export writes them: full marks as "%100%",
      // empty feedback after "#".
      {"::H::[html]<p>Hauptstadt?</p>{\n\t=%100%<p>Paris</p>#\n}", {"Hauptstadt?"}, "Paris", "10", "1", ""},
      {"::F::[html]<p>Farbe?</p>{\n\t=%100%<p>rot</p>#\n\t~%0%<p>blau</p>#\n}",
       {"Farbe?", "", "   1)  rot", "   2)  blau"},
       "1",
       "1",
       "2",
       ""},
      {"::Z::Zahl? {#\n\t=12.5:0#\n}", {"Zahl?"}, "12,5", "10", "1", ""},
      {"Welche Zahl ist die kleinste, die man mit zwei Ziffern schreiben kann, wenn die erste keine Null ist? {#10}",
       {"Welche Zahl ist die kleinste, die man mit zwei Ziffern schreiben kann, wenn", "die erste keine Null ist?"},
       "10",
       "10",
       "1",
       ""},
  };
  for (const ImportCase& c : cases) {
    // An import appends, so each case starts from the bank of one question again; otherwise the
    // new question would not be the second record.
    WriteStartingBank();
    // The category in front becomes the topic "Neu", which the check of THEMEN.DAX at the end of
    // the loop looks for.
    exchangetest::Run run = Import(std::string("$CATEGORY: $course$/top/Neu\n\n") + c.gift + "\n");
    ASSERT_EQ(run.status, 0) << c.gift << "\n" << run.report;
    const auto records = exchangetest::Records(dir_);
    // Must stop the test on failure, since the lines below read records[1].
    ASSERT_EQ(records.size(), 2u) << c.gift;
    EXPECT_EQ(records[0], kExisting);
    std::vector<std::string> lines;
    for (const auto& l : records[1].question.textLines) lines.push_back(services::Cp437ToUtf8(Rtrim(l)));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    EXPECT_EQ(lines, c.lines) << c.gift;
    EXPECT_EQ(services::Cp437ToUtf8(Rtrim(records[1].question.solution)), c.solution) << c.gift;
    EXPECT_EQ(Rtrim(records[1].question.answerLength), c.answerLength) << c.gift;
    EXPECT_EQ(Rtrim(records[1].question.highestChoice), c.highestChoice) << c.gift;
    EXPECT_NE(run.report.find(c.reported), std::string::npos) << c.gift << "\n" << run.report;
    // A case without an expected message must not mention feedback either. This covers the answers
    // that end in a bare "#": empty feedback is no loss and must not be reported as one.
    if (std::string(c.reported).empty()) {
      EXPECT_EQ(run.report.find("Rückmeldungen"), std::string::npos) << c.gift << "\n" << run.report;
    }
    // The old topic keeps its line, and the new one covers just the appended question, from 2 to
    // 2.
    EXPECT_EQ(dir_.Read("THEMEN.DAX"), "1   1    Bestand\r\n2   2    Neu\r\n") << c.gift;
  }
}

// Skipping is not an error: the run ends with 0, names each skipped question with its line and
// reason, and still imports the good question at the end.
TEST_F(GiftImport, KindsTheBankDoesNotKnowAreReportedAndSkipped) {
  const std::pair<const char*, const char*> cases[] = {
      {"Ungefähr? {#2.5:0.5}", "Zahl mit Toleranz"},
      {"Zwischen? {#1..5}", "Zahlenbereich"},
      {"Paare? {=a -> 1 =b -> 2}", "Zuordnung"},
      {"Erzählen Sie. {}", "Aufsatz"},
      {"Nur ein Text ohne Antworten.", "Beschreibung"},
      {"Die {=Sonne ~Mond} scheint.", "Lückentext"},
      {"Teilweise? {=a ~%50%b ~c}", "Teilpunkten"},
      {"Halb? {#=%50%2.5}", "Zahl mit Teilpunkten"},
      {"Zwei richtige? {=a =b ~c}", "2 richtigen"},
  };
  std::string gift;
  for (const auto& [question, why] : cases) gift += std::string(question) + "\n\n";
  gift += "Hauptstadt? {=Paris}\n";
  exchangetest::Run run = Import(gift);
  ASSERT_EQ(run.status, 0) << run.report;
  int line = 1;
  for (const auto& [question, why] : cases) {
    EXPECT_NE(run.report.find("Zeile " + std::to_string(line) + ": übersprungen - "), std::string::npos) << question;
    EXPECT_NE(run.report.find(why), std::string::npos) << question << "\n" << run.report;
    line += 2;
  }
  // The question that was there before and "Hauptstadt?"; none of the nine skipped ones has left a
  // record.
  EXPECT_EQ(exchangetest::Records(dir_).size(), 2u);
}

// Unlike a kind the bank does not know, which is skipped, a question of a known kind that does not
// fit stops the import with status 1, and even the good question in front of it stays out.
TEST_F(GiftImport, AQuestionTheBankCannotHoldRefusesTheWholeImport) {
  const std::string word80(80, 'x');
  std::string nineteenLines = "Zeilen", sixteenLines;
  for (int i = 0; i < 18; ++i) nineteenLines += "\\nZeile";
  for (int i = 0; i < 15; ++i) sixteenLines += "Hilfe\\n";
  sixteenLines += "Hilfe";
  const struct {
    std::string question;
    const char* why;
    const char* line;
  } cases[] = {
      {"Ein " + word80 + " Wort {=a}", "Fragetext: ein Wort ist länger als 78", "Zeile 3"},
      {nineteenLines + " {=a}", "Fragetext: 19 Zeilen", "Zeile 3"},
      {"Lang? {=" + std::string(28, 'L') + "}", "Lösung mit 28 Zeichen", "Zeile 3"},
      {"Viele? {=1 ~2 ~3 ~4 ~5 ~6 ~7 ~8 ~9 ~10}", "10 Antworten", "Zeile 3"},
      {"Leer? {=ja ~ ~nein}", "Antwort 2 ist leer", "Zeile 3"},
      {"Hilfe? {=a ####" + sixteenLines + "}", "Erläuterung: 16 Zeilen", "Zeile 3"},
      {"$CATEGORY: $course$/top/Fragen, \"alt\"\n\nKategorie? {=a}", "Kategorie \"Fragen, \"alt\"\" passt nicht",
       "Zeile 3"},
  };
  const auto before = exchangetest::Snapshot(dir_);
  for (const auto& [question, why, line] : cases) {
    // A good question first: it must not be imported either.
    const std::string gift = "Gut? {=ja}\n\n" + question + "\n";
    dir_.Write("IN.GIFT", gift);
    // Taken after the input file is written, so any difference after the run comes from the
    // import. That is why the file is written here and not by Import, which would write and run in
    // one step.
    const auto withInput = exchangetest::Snapshot(dir_);
    exchangetest::Run run = Austausch({"import", "in.gift", "--reihenfolge=behalten"});
    EXPECT_EQ(run.status, 1) << question;
    EXPECT_NE(run.report.find("abgelehnt - "), std::string::npos) << run.report;
    EXPECT_NE(run.report.find(why), std::string::npos) << question << "\n" << run.report;
    EXPECT_NE(run.report.find(line), std::string::npos) << run.report;
    EXPECT_NE(run.report.find("unverändert"), std::string::npos) << run.report;
    EXPECT_EQ(exchangetest::Snapshot(dir_), withInput) << question;
  }
  dir_.Remove("IN.GIFT");
  // With the input removed, the directory must equal its state before the first case: the refused
  // imports together left no file behind and changed none.
  EXPECT_EQ(exchangetest::Snapshot(dir_), before);
}

}  // namespace

// The builders of the demo installation: screen sources, text conversion
// and the question bank from exchange-format sources.  Each fault a teacher
// can make in a source must stop the build at its line, and what is built
// must read back through the bank's own readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bank/exchange.h"
#include "bank/linefiles.h"
#include "bank/numbers.h"
#include "bank/records.h"
#include "install/tools/banksource.h"
#include "install/tools/screensource.h"
#include "install/tools/textsource.h"
#include "services/cp437.h"
#include "services/filecrpt.h"
#include "services/settings.h"

namespace {

using installtools::SourceError;

// A screen source of 25 character rows and 25 colour rows.
std::string ScreenSource(const std::vector<std::string>& chars, const std::vector<std::string>& colours,
                         const std::string& legend = "attr a 7\nattr B 31\n") {
  std::string s = "# test\n" + legend + "characters\n";
  for (int r = 0; r < 25; ++r) s += (r < static_cast<int>(chars.size()) ? chars[static_cast<std::size_t>(r)] : "") + "\n";
  s += "colours\n";
  // Missing colour rows become "a" and not an empty row, because an empty colour row is itself a
  // fault. A legend passed in must therefore define the letter a, unless the test wants the source
  // refused earlier.
  for (int r = 0; r < 25; ++r)
    s += (r < static_cast<int>(colours.size()) ? colours[static_cast<std::size_t>(r)] : "a") + "\n";
  return s;
}

// The grids are given as UTF-8, but columns count characters, not bytes: ╔ and ═ take columns 1
// and 2, the ten letters of SAPIENTRON 3 to 12, and the arrow column 13.
TEST(ScreenSource, CellsComeFromTheGridsAndShortRowsAreFilled) {
  auto cells = installtools::ParseScreenSource(
      ScreenSource({"╔═SAPIENTRON→", "", "x"}, {"BBa", "a", "aB"}));
  EXPECT_EQ(cells.CharAt(1, 1), 201);  // ╔
  // Byte 26 is welcome here because a screen cell holds a glyph. The text converter refuses the
  // same arrow, since readers of text take 26 as the end of the file.
  EXPECT_EQ(cells.CharAt(1, 13), 26);  // → as its glyph byte
  EXPECT_EQ(cells.CharAt(1, 14), ' ');  // short row filled with blanks
  EXPECT_EQ(cells.CharAt(2, 1), ' ');
  EXPECT_EQ(cells.AttrAt(1, 1), 31);
  EXPECT_EQ(cells.AttrAt(1, 2), 31);
  EXPECT_EQ(cells.AttrAt(1, 3), 7);
  EXPECT_EQ(cells.AttrAt(1, 80), 7);   // the last letter repeats
  // Row 3 has the colours "aB": column 1 is 7, column 2 is 31, and B then carries on to column 80.
  EXPECT_EQ(cells.AttrAt(3, 2), 31);
  EXPECT_EQ(cells.AttrAt(3, 80), 31);
  // Row 25 was not given by the test. The helper wrote "a" for it, and that one letter colours the
  // whole row.
  EXPECT_EQ(cells.AttrAt(25, 80), 7);
}

TEST(ScreenSource, FaultsNameTheirLine) {
  const std::string row81(81, 'x');
  struct Case {
    const char* what;
    std::string source;
    int line;  // 0: the whole source
  };
  const std::string legend = "attr a 7\n";
  // Line numbers: 1 comment, 2 legend, 3 "characters", 4..28 rows,
  // 29 "colours", 30..54 rows.
  const std::vector<Case> cases = {
      {"row too long", ScreenSource({"", row81}, {}, legend), 5},
      {"character without CP437 form", ScreenSource({"€"}, {}, legend), 4},
      {"control character", ScreenSource({"a\tb"}, {}, legend), 4},
      {"unknown colour letter", ScreenSource({}, {"a", "aaz"}, legend), 31},
      {"empty colour row", ScreenSource({}, {"a", "a", ""}, legend), 32},
      {"colour row not in column 1", ScreenSource({}, {" a"}, legend), 30},
      {"attribute above 255", ScreenSource({}, {}, "attr a 256\n"), 2},
      {"letter defined twice", ScreenSource({}, {}, "attr a 7\nattr a 8\n"), 3},
      {"unknown line", "# x\nattr a 7\nfarben\n", 3},
      {"no colours section", "attr a 7\ncharacters\n" + std::string(25, '\n'), 0},
      {"grid cut short", "attr a 7\ncharacters\nabc\n", 2},
  };
  // Reaching the line after the call means the faulty source was accepted. That is recorded as a
  // non-fatal failure, so the remaining cases still run, and an exception of another type is not
  // caught here and fails the test.
  for (const Case& c : cases) {
    try {
      installtools::ParseScreenSource(c.source);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const SourceError& e) {
      EXPECT_EQ(e.line, c.line) << c.what << ": " << e.what();
    }
  }
}

// The cells go to image bytes, back to cells, on to source text and through the parser again. The
// glyph bytes include 10, 13 and 26, so the text form must write these as glyphs and not as
// control characters, or the grid would break up.
TEST(ScreenSource, ImageFileHasTheLoaderHeaderAndRoundTripsThroughText) {
  installtools::ScreenCells cells;
  for (int i = 0; i < installtools::kScreenCells; ++i) {
    cells.ch[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(1 + i % 254);  // every glyph but 0
    // 7 and 90 have no common factor, so 90 different attributes (0 to 89) appear before the
    // pattern repeats. The source written from the image needs a separate legend letter for each
    // of them.
    cells.attr[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7) % 90);
  }
  const std::string bytes = installtools::ImageFileBytes(cells);
  // 7 header bytes and 2 bytes for each of the 80 * 25 = 2000 cells.
  ASSERT_EQ(bytes.size(), 4007u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 253);
  // The length is stored low byte first: 4000 is 15 * 256 + 160, so byte 5 holds 160 and byte 6
  // holds 15.
  EXPECT_EQ(static_cast<unsigned char>(bytes[5]) | static_cast<unsigned char>(bytes[6]) << 8, 4000);
  // Cells follow the header in pairs, the character first and then its attribute.
  EXPECT_EQ(static_cast<unsigned char>(bytes[7]), cells.ch[0]);
  EXPECT_EQ(static_cast<unsigned char>(bytes[8]), cells.attr[0]);

  const auto back = installtools::ParseScreenSource(
      installtools::ScreenSourceFrom(installtools::ScreenFromImage(bytes)));
  EXPECT_EQ(back.ch, cells.ch);
  EXPECT_EQ(back.attr, cells.attr);
}

// Each bad image differs from a good one in a single point, so a check that is dropped from the
// loader shows up as one image being accepted.
TEST(ScreenSource, MalformedImagesAreRefused) {
  installtools::ScreenCells cells;
  std::string good = installtools::ImageFileBytes(cells);
  std::string shortImage = good.substr(0, 4006);
  std::string wrongMark = good;
  wrongMark[0] = static_cast<char>(252);
  std::string wrongLength = good;
  // Clearing the low byte turns the stated length from 4000 into 15 * 256 = 3840, while the file
  // itself keeps its 4007 bytes. The header has to be compared, not just the file size.
  wrongLength[5] = 0;
  for (const std::string& bad : {shortImage, wrongMark, wrongLength})
    EXPECT_THROW(installtools::ScreenFromImage(bad), SourceError);
}

TEST(TextSource, BecomesCp437WithCrLf) {
  EXPECT_EQ(installtools::TextToInstallation("PRÜFUNG\nGrüße ─ Ω\n", {}), "PRÜFUNG\r\nGrüße ─ Ω\r\n"_cp);
  // CR LF in the source and a missing final line end give the same file.
  EXPECT_EQ(installtools::TextToInstallation("a\r\nb", {}), "a\r\nb\r\n");
  // The last argument turns lines that start with // into comments that are left out. It is off by
  // default, so ordinary texts keep such lines, as the next check shows.
  EXPECT_EQ(installtools::TextToInstallation("// note\nM\n", {}, true), "M\r\n");
  EXPECT_EQ(installtools::TextToInstallation("// kept\n", {}), "// kept\r\n");
}

TEST(TextSource, LimitsAndUnmappableCharactersStopTheBuild) {
  struct Case {
    const char* what;
    std::string text;
    installtools::TextLimits limits;
    int line;
  };
  const std::vector<Case> cases = {
      {"line too wide", "ab\nabcd\n", {3, {}, {}}, 2},
      {"too many lines", "a\nb\nc\n", {{}, 2, {}}, 0},
      {"not exactly the lines wanted", "a\nb\n", {{}, {}, 3}, 0},
      {"euro sign", "ok\n5 €\n", {}, 2},
      {"tab", "a\tb\n", {}, 1},
      {"broken UTF-8", std::string("a\n\xC3(\n"), {}, 2},
      // Glyphs whose bytes the readers take as the end or a line end.
      {"arrow right, byte 26", "a\nmit ← und → wählen\n", {}, 2},
      {"note, byte 13", "♪\n", {}, 1},
      {"inverse circle, byte 10", "a\nb\nc ◙\n", {}, 3},
  };
  for (const Case& c : cases) {
    try {
      installtools::TextToInstallation(c.text, c.limits);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const SourceError& e) {
      EXPECT_EQ(e.line, c.line) << c.what << ": " << e.what();
    }
  }
}

TEST(TextSource, ScrambledLetterheadReadsBackWithTheDefaultKey) {
  // What the builder does for FIKAT.CHR, read back the way the trainer
  // reads it (in memory, with the key of the settings).
  std::string plain = installtools::TextToInstallation("Schule\nStraße 1\n", {});
  std::string scrambled = plain;
  const services::Settings defaults;
  services::ScrambleBytes(scrambled, defaults.scrambleKey, defaults.mixConstant);
  EXPECT_NE(scrambled, plain);
  // The same call with the same key and constant undoes the first one, so one function serves both
  // directions. The text is split into lines only after this second pass.
  services::ScrambleBytes(scrambled, defaults.scrambleKey, defaults.mixConstant);
  // The final CR LF closes the second line and does not add an empty third one.
  EXPECT_EQ(services::SplitLines(scrambled), (std::vector<std::string>{"Schule", "Straße 1"_cp}));
}

// ---------------------------------------------------------------- questions

// One exchange-format record of a question source.
std::string Record(const std::string& label, const std::vector<std::string>& text,
                   const std::vector<std::string>& parameters, const std::vector<std::string>& help,
                   const std::string& helpMarker = "*#") {
  std::string s = "# " + label + "\n";
  for (const auto& l : text) s += l + "\n";
  s += "**\n";
  for (const auto& p : parameters) s += p + "\n";
  s += helpMarker + "\n";
  for (const auto& l : help) s += l + "\n";
  return s + "!#\n";
}

const std::string kChoice = Record("ET01", {"Einheit des Widerstands?", "", "  1) Volt", "  2) Ohm"},
                                   {"1", "1", "2", "2", ""}, {"Das Ohm, Zeichen Ω."});
const std::string kDecimal = Record("ET02", {"R = 25 V / 2 A in Ohm?"}, {"1", "6", "1", "12,5", "2"},
                                    {"R = U / I = 12,5 Ω"});

TEST(QuestionSource, RecordsReadAsTheImportReadsThem) {
  auto records = installtools::ReadQuestionSource(kChoice + kDecimal);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].label, "ET01");
  EXPECT_EQ(records[0].line, 1);
  EXPECT_EQ(records[1].label, "ET02");
  const bank::QuestionRecord& q = records[1].record.question;
  EXPECT_EQ(q.textLines[0], bank::FitField("R = 25 V / 2 A in Ohm?", 78));
  // A record has 18 question lines of 78 characters. Those the source leaves out are stored as
  // blanks, which keeps the record at its fixed size.
  EXPECT_EQ(q.textLines[17], std::string(78, ' '));
  EXPECT_EQ(q.solution, bank::FitField("12,5", 27));
  EXPECT_EQ(q.points, "2 ");
  const bank::PreparedQuestion p = bank::PrepareQuestion(q);
  EXPECT_TRUE(p.usable);
  // The stored solution keeps the comma as the teacher wrote it, and preparing the question turns
  // it into a point. Code that compares solutions must know which of the two forms it holds.
  EXPECT_EQ(p.solution, "12.5");
  EXPECT_EQ(p.points, 2);
  // The text is converted before it is fitted to 65 characters, so Ω counts as one byte of the
  // field and not as its two UTF-8 bytes.
  EXPECT_EQ(records[0].record.help.helpLines[0], bank::FitField("Das Ohm, Zeichen Ω."_cp, 65));
  EXPECT_EQ(bank::QuestionPoints(records[0].record.question.points), 1);
}

TEST(QuestionSource, FaultsStopAtTheirLine) {
  // One character over the 78 of a question line, and below one over the 65 of an explanation
  // line.
  const std::string long79(79, 'x');
  const std::string long66(66, 'x');
  struct Case {
    const char* what;
    std::string source;
    int line;
  };
  const std::vector<Case> cases = {
      {"record without label", Record("", {"Frage?"}, {"1", "1", "2", "1", ""}, {"x"}), 1},
      {"label used twice", kChoice + kChoice, 15},
      {"four parameters", Record("A1", {"Frage?"}, {"1", "1", "2", "1"}, {"x"}), 8},
      {"six parameters", Record("A1", {"Frage?"}, {"1", "1", "2", "1", "", "9"}, {"x"}), 9},
      {"question line of 79", Record("A1", {long79}, {"1", "1", "2", "1", ""}, {"x"}), 2},
      {"explanation line of 66", Record("A1", {"F?"}, {"1", "1", "2", "1", ""}, {"ok", long66}), 11},
      {"solution wider than 27", Record("A1", {"F?"}, {"1", "30", "1", std::string(28, 'a'), ""}, {"x"}), 7},
      {"19 question lines", Record("A1", std::vector<std::string>(19, "F"), {"1", "1", "2", "1", ""}, {"x"}), 20},
      {"text between records", kChoice + "Notiz\n" + kDecimal, 15},
      {"record not closed", "# A1\nF?\n**\n1\n1\n2\n1\n\n*#\nx\n", 1},
      {"explanation label of another record", Record("A1", {"F?"}, {"1", "1", "2", "1", ""}, {"x"}, "*# B2"), 9},
      {"choice solution beyond the choices", Record("A1", {"F?"}, {"1", "1", "2", "3", ""}, {"x"}), 1},
      {"choice solution not a digit", Record("A1", {"F?"}, {"1", "1", "4", "B", ""}, {"x"}), 1},
      {"text solution longer than its input", Record("A1", {"F?"}, {"1", "3", "1", "PARIS", ""}, {"x"}), 1},
      {"blank inside a text solution", Record("A1", {"F?"}, {"1", "9", "1", "NEW YORK", ""}, {"x"}), 1},
      {"parameter 3 zero", Record("A1", {"F?"}, {"1", "5", "0", "PARIS", ""}, {"x"}), 1},
      {"no explanation", Record("A1", {"F?"}, {"1", "1", "2", "1", ""}, {}), 1},
      {"empty first line", Record("A1", {"", "F?"}, {"1", "1", "2", "1", ""}, {"x"}), 1},
      {"zero points", Record("A1", {"F?"}, {"1", "1", "2", "1", "0"}, {"x"}), 1},
  };
  for (const Case& c : cases) {
    try {
      installtools::ReadQuestionSource(c.source);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const SourceError& e) {
      EXPECT_EQ(e.line, c.line) << c.what << ": " << e.what();
    }
  }
}

// Questions are numbered through the topic files in the order of the topic list: ET01 and ET02
// become 1 and 2, B1 and B2 become 3 and 4. Topics, keywords and exam are all checked against
// these numbers.
TEST(BankBuild, NumbersTopicsKeywordsAndExamFollowTheLabels) {
  const std::string topics = "# Themen\na.asc  Erstes Thema\nb.asc  Zweites Thema\n";
  const std::string second =
      Record("B1", {"Hauptstadt?"}, {"1", "8", "1", "PARIS", ""}, {"Paris."}) +
      Record("B2", {"Wie viele?"}, {"1", "3", "1", "16", "3"}, {"16."});
  const std::string keywords = "# Stichworte\nGemischt = B2, ET01\nNur eins = ET02\n";
  const std::string exam = "B1\n# Kommentar\nET01\nB1\n";
  // The builder gets its question files through this function, so the test needs no files on disk.
  // A name that is not in the topic list ends the test with an exception.
  auto files = installtools::BuildBank(topics, keywords, exam, [&](const std::string& name) {
    if (name == "a.asc") return kChoice + kDecimal;
    if (name == "b.asc") return second;
    throw std::runtime_error("unexpected file " + name);
  });

  ASSERT_EQ(files[bank::kQuestionFile].size(), 4u * 1439);
  ASSERT_EQ(files[bank::kHelpFile].size(), 4u * 975);
  // The fourth record starts after three whole ones, at byte 3 * 1439 = 4317, and must be B2 with
  // its solution 16.
  EXPECT_EQ(bank::QuestionFromBytes(files[bank::kQuestionFile].substr(3 * 1439)).solution,
            bank::FitField("16", 27));

  const auto t = bank::ParseTopics(files[bank::kTopicFile]);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].firstQuestion, 1);
  EXPECT_EQ(t[0].lastQuestion, 2);
  EXPECT_EQ(t[0].topicTitle, "Erstes Thema");
  EXPECT_EQ(t[1].firstQuestion, 3);
  EXPECT_EQ(t[1].lastQuestion, 4);
  EXPECT_EQ(t[1].topicTitle, "Zweites Thema");

  EXPECT_EQ(bank::ParseKeywordIndex(files[bank::kKeywordIndexFile]),
            (std::vector<std::string>{"Gemischt", "Nur eins"}));
  const std::string& records = files[bank::kKeywordFile];
  ASSERT_EQ(records.size(), 2u * 84);
  // The numbers keep the order of the source and are not sorted: "B2, ET01" gives 4, 1. The
  // record's position matches that of the keyword in the index.
  EXPECT_EQ(bank::KeywordFromBytes(records.substr(0, 84)).keywordQuestions, (std::vector<std::int16_t>{4, 1}));
  EXPECT_EQ(bank::KeywordFromBytes(records.substr(84)).keywordQuestions, (std::vector<std::int16_t>{2}));

  // The exam also keeps its order, and B1 named twice is written twice. The comment line between
  // the labels leaves no entry.
  EXPECT_EQ(files[bank::kExamFile], " 3 \r\n 1 \r\n 3 \r\n");
}

TEST(BankBuild, ReferencesAndListsAreChecked) {
  // Any name other than a.asc yields ET01 once more, which is what the case with two topic files
  // needs to produce a label used in both.
  const auto read = [](const std::string& name) -> std::string {
    if (name == "a.asc") return kChoice + kDecimal;
    return kChoice;  // the same labels again
  };
  struct Case {
    const char* what;
    std::string topics, keywords, exam, source;
    int line;
  };
  const std::vector<Case> cases = {
      {"unknown label in a keyword", "a.asc T\n", "K = ET01, XX9\n", "", "keyword list", 1},
      {"unknown label in the exam", "a.asc T\n", "", "ET01\n\nZZ1\n", "exam list", 3},
      {"keyword longer than 26", "a.asc T\n", std::string(27, 'k') + " = ET01\n", "", "keyword list", 1},
      {"21 questions for a keyword", "a.asc T\n", "K = " + [] {
         // The repeated label is a known one, so the refusal cannot come from an unknown
         // reference.
         std::string s;
         for (int i = 0; i < 21; ++i) s += "ET01 ";
         return s;
       }() + "\n", "", "keyword list", 1},
      {"keyword without questions", "a.asc T\n", "K =\n", "", "keyword list", 1},
      {"title with a comma", "a.asc Strom, Spannung\n", "", "", "topic list", 1},
      {"title longer than 27", "a.asc " + std::string(28, 't') + "\n", "", "", "topic list", 1},
      {"label in two files", "a.asc T\nb.asc U\n", "", "", "b.asc", 1},
  };
  for (const Case& c : cases) {
    try {
      installtools::BuildBank(c.topics, c.keywords, c.exam, read);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const installtools::BankSourceError& e) {
      EXPECT_EQ(e.source, c.source) << c.what << ": " << e.what();
      EXPECT_EQ(e.line, c.line) << c.what << ": " << e.what();
    }
  }
}

}  // namespace

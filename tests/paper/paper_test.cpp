// The exam paper and its key, read back with poppler-utils: the text in
// order (pdftotext -layout), the pictures (pdfimages -list), the fonts
// (pdffonts), the pixels of a rendered page (pdftoppm) against the
// viewer's own picture; the versions and their keys; the composer's F6 and
// the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bank/linefiles.h"
#include "bank/questiontext.h"
#include "bank/records.h"
#include "paper/typeset.h"
#include "paper/writepaper.h"
#include "services/cp437.h"
#include "services/settings.h"
#include "support.h"
#include "viewer_testing.h"

namespace {

using testsupport::FixtureQuestion;
using testsupport::TempDir;

std::vector<std::string> Cp(const std::vector<std::string>& utf8) {
  std::vector<std::string> out;
  for (const std::string& s : utf8) out.push_back(services::Utf8ToCp437(s));
  return out;
}

// Bytes 1 .. 31 as stored: the glyphs the trainer shows for them.
std::string GlyphBytes() {
  std::string s;
  for (int b = 1; b <= 31; ++b) s += static_cast<char>(b);
  return s;
}

const std::string kSpecialLine = "Grüße, Maß und Öl: äöüÄÖÜß";
const std::vector<std::string> kBoxLines = {"┌────┬────┐", "│ ab │ cd │", "└────┴────┘"};

// The bank of the tests: what the paper lays out differently, one kind a
// question.
struct BankQuestion {
  FixtureQuestion q;
  std::string firstLine;             // UTF-8
  std::vector<std::string> choices;  // UTF-8 texts of the choice lines, in the bank's order
  std::string keyAnswer;             // the answer of the key, in the bank's order of choices
  std::string picture;               // the picture it names
};

std::vector<BankQuestion> Bank() {
  std::vector<BankQuestion> bank(6);
  auto& choice = bank[0];
  choice.q.lines = Cp({"Welcher Widerstand ist im Bild KREIS eingezeichnet?", "", "   1)  10 Ohm", "   2)  47 Ohm",
                       "   3)  100 Ohm", "   4)  220 Ohm"});
  choice.q.questionLines = 2;
  choice.q.highestChoice = 4;
  choice.q.solution = "3";
  choice.q.points = "2";
  choice.firstLine = "Welcher Widerstand ist im Bild KREIS eingezeichnet?";
  choice.choices = {"10 Ohm", "47 Ohm", "100 Ohm", "220 Ohm"};
  choice.keyAnswer = "100 Ohm";
  choice.picture = "KREIS";

  auto& text = bank[1];
  text.q.lines = Cp({"Wie heißt das Gesetz U = R · I?", "", "Eingabe: ein Wort"});
  text.q.answerLength = 12;
  text.q.highestChoice = 1;
  text.q.solution = " Ohm ";
  text.firstLine = "Wie heißt das Gesetz U = R · I?";
  text.keyAnswer = "Ohm";

  auto& number = bank[2];
  number.q.lines = Cp({"Siehe DREIECK.PCX: Wie groß ist die Fläche in cm²?", "Eingabe mit Komma"});
  number.q.answerLength = 4;
  number.q.solution = "12,5";
  number.q.points = "3";
  number.firstLine = "Siehe DREIECK.PCX: Wie groß ist die Fläche in cm²?";
  number.keyAnswer = "12,5";
  number.picture = "DREIECK";

  // Choices the text does not set apart, and the characters of code page
  // 437 that a paper must keep: umlauts, box drawing, the glyphs of 1..31.
  auto& special = bank[3];
  special.q.lines = Cp({kSpecialLine});
  for (const std::string& l : kBoxLines) special.q.lines.push_back(services::Utf8ToCp437(l));
  special.q.lines.push_back(GlyphBytes());
  special.q.lines.push_back("1 = ja");
  special.q.lines.push_back("2 = nein");
  special.q.highestChoice = 2;
  special.q.solution = "2";
  special.firstLine = kSpecialLine;
  special.keyAnswer = "2)";

  // "Dreieck" is a word of the text, not its picture.
  auto& plain = bank[4];
  plain.q.lines = Cp({"Ein Dreieck hat drei Ecken. Wie viele Ecken hat ein Viereck?"});
  plain.q.answerLength = 2;
  plain.q.solution = "4";
  plain.firstLine = "Ein Dreieck hat drei Ecken. Wie viele Ecken hat ein Viereck?";
  plain.keyAnswer = "4";

  auto& carried = bank[5];
  carried.q.lines = Cp({"In welcher Himmelsrichtung geht die Sonne auf?", "   1)  Norden", "   2)  Osten, wo die",
                        "       Sonne aufgeht", "   3)  Westen"});
  carried.q.highestChoice = 3;
  carried.q.solution = "2";
  carried.firstLine = "In welcher Himmelsrichtung geht die Sonne auf?";
  carried.choices = {"Norden", "Osten, wo die", "Westen"};
  carried.keyAnswer = "Osten, wo die Sonne aufgeht";
  return bank;
}

viewer::PcxPicture KreisPicture() { return viewertest::PatternPicture(640, 480, 16, 7); }
viewer::PcxPicture DreieckPicture() { return viewertest::PatternPicture(320, 200, 256, 11); }

// Blanks in runs of any length as one: pdftotext -layout places words by
// their position.
std::string OneBlank(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

std::string Repeat(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(OneBlank(line));
  return out;
}

class PaperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFixtureInstallation(dir_);
    std::string fragen;
    for (const BankQuestion& b : bank_) fragen += testsupport::QuestionRecordBytes(b.q);
    dir_.Write("FRAGEN.DAX", fragen);
    dir_.Write("GRAFIK.DAX", "DREIECK  Dreieck\r\nKREIS    Stromkreis\r\n");
    dir_.Write("KREIS.PCX", viewer::EncodePcx(KreisPicture()));
    dir_.Write("DREIECK.PCX", viewer::EncodePcx(DreieckPicture()));
    dir_.Write("KLAUSUR.NUR", " 1 \r\n 2 \r\n 3 \r\n 4 \r\n 5 \r\n 6 \r\n");
    for (const char* tool : {"pdftotext", "pdfimages", "pdffonts", "pdftoppm"})
      ASSERT_TRUE(viewertest::FindProgram(tool)) << tool << " fehlt (poppler-utils)";
  }

  // klausur with arguments in the installation; its report and status.
  int Klausur(const std::vector<std::string>& args, std::string& report) {
    std::vector<std::string> argv{"/usr/bin/env", "-C", dir_.Path(), testsupport::BinDir() + "/klausur"};
    argv.insert(argv.end(), args.begin(), args.end());
    const int status = viewertest::RunTool(argv, dir_.File(".report"));
    report = dir_.Read(".report");
    return status;
  }

  // A program of poppler-utils; its standard output.
  std::string Tool(std::vector<std::string> argv) {
    argv[0] = "/usr/bin/" + argv[0];
    EXPECT_EQ(viewertest::RunTool(argv, dir_.File(".tool")), 0) << argv[0];
    return dir_.Read(".tool");
  }
  std::string PdfText(const std::string& file) { return Tool({"pdftotext", "-layout", dir_.File(file), "-"}); }
  std::string PageText(const std::string& file, int page) {
    const std::string p = std::to_string(page);
    return Tool({"pdftotext", "-layout", "-f", p, "-l", p, dir_.File(file), "-"});
  }
  int Pages(const std::string& file) {
    std::smatch m;
    const std::string info = Tool({"pdfinfo", dir_.File(file)});
    return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : 0;
  }

  // The exam paper typed in-process (for where its pictures stand).
  paper::PdfDocument InProcess(int versions) {
    const std::string old = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    services::ReloadSettings();
    const bank::HeldBank held;
    const paper::PaperExam exam = paper::ReadPaperExam({1, 2, 3, 4, 5, 6}, held, bank::ReadPictures());
    const auto all = versions > 1 ? paper::DrawVersions(exam, versions) : std::vector<paper::PaperExam>{exam};
    paper::PdfDocument doc = paper::ExamPaperPdf(all, {{"Testschule"}, "22.12.26"}, false);
    std::filesystem::current_path(old);
    return doc;
  }

  TempDir dir_;
  std::vector<BankQuestion> bank_ = Bank();
};

// Where text stands in a text, from a position on; npos when not there.
std::size_t Find(const std::string& text, const std::string& what, std::size_t from = 0) {
  return text.find(OneBlank(what), from);
}

TEST_F(PaperTest, EveryQuestionStandsInOrderWithItsChoicesUnderItAndTheKeyMatchesTheBank) {
  std::string report;
  ASSERT_EQ(Klausur({"--pdf", "K.PDF", "--loesungen", "L.PDF"}, report), 0) << report;
  EXPECT_NE(report.find("Klausur: 6 Fragen, 2 mit Bild."), std::string::npos) << report;
  EXPECT_NE(report.find("K.PDF geschrieben"), std::string::npos) << report;
  EXPECT_NE(report.find("L.PDF geschrieben"), std::string::npos) << report;

  const std::string text = OneBlank(PdfText("K.PDF"));
  std::size_t at = 0;
  for (std::size_t i = 0; i < bank_.size(); ++i) {
    SCOPED_TRACE(bank_[i].firstLine);
    const std::size_t heading = Find(text, "Aufgabe " + std::to_string(i + 1), at);
    const std::size_t first = Find(text, bank_[i].firstLine, heading);
    ASSERT_NE(heading, std::string::npos);
    ASSERT_NE(first, std::string::npos);
    const std::size_t next = i + 1 < bank_.size() ? Find(text, "Aufgabe " + std::to_string(i + 2), first) : text.size();
    ASSERT_NE(next, std::string::npos);
    std::size_t choiceAt = first;
    for (std::size_t c = 0; c < bank_[i].choices.size(); ++c) {
      choiceAt = Find(text, std::to_string(c + 1) + ") " + bank_[i].choices[c], choiceAt);
      EXPECT_LT(choiceAt, next) << bank_[i].choices[c];
    }
    at = first;
  }
  // The key: each question's answer on its line, the points and the total.
  const std::vector<std::string> key = Lines(PdfText("L.PDF"));
  int total = 0;
  for (std::size_t i = 0; i < bank_.size(); ++i) {
    const int points = bank_[i].q.points.empty() ? 1 : std::stoi(bank_[i].q.points);
    total += points;
    const std::string heading = "Aufgabe " + std::to_string(i + 1) + " ";
    auto line = std::find_if(key.begin(), key.end(), [&](const std::string& l) { return l.rfind(heading, 0) == 0; });
    ASSERT_NE(line, key.end()) << heading;
    EXPECT_NE(line->find(bank_[i].keyAnswer.substr(0, 13)), std::string::npos) << *line;
    EXPECT_NE(line->find(std::to_string(points) + (points == 1 ? " Punkt" : " Punkte")), std::string::npos) << *line;
  }
  EXPECT_NE(Find(OneBlank(PdfText("L.PDF")), "Gesamt: " + std::to_string(total) + " Punkte"), std::string::npos);
}

TEST_F(PaperTest, ThePicturesAreOnePerPicturedQuestionInTheirSizeAndEveryFontIsEmbedded) {
  std::string report;
  ASSERT_EQ(Klausur({"--pdf", "K.PDF"}, report), 0) << report;
  // pdfimages -list: a header of two lines, then one row an image.
  std::vector<std::pair<int, int>> sizes;
  for (const std::string& row : Lines(Tool({"pdfimages", "-list", dir_.File("K.PDF")}))) {
    std::smatch m;
    if (std::regex_search(row, m, std::regex("^ ?\\d+ \\d+ image (\\d+) (\\d+) rgb")))
      sizes.emplace_back(std::stoi(m[1]), std::stoi(m[2]));
  }
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{640, 480}, {320, 200}}));

  // Without a file of its own the key follows the paper.
  EXPECT_NE(Find(OneBlank(PdfText("K.PDF")), "Gesamt: 9 Punkte"), std::string::npos);
  const std::string fonts = Tool({"pdffonts", dir_.File("K.PDF")});
  const std::size_t emb = fonts.find("emb");
  ASSERT_NE(emb, std::string::npos) << fonts;
  std::istringstream in(fonts);
  std::string row;
  int count = 0;
  std::getline(in, row);  // the heading and its rule
  std::getline(in, row);
  while (std::getline(in, row)) {
    ++count;
    EXPECT_EQ(row.substr(emb, 3), "yes") << row;
    EXPECT_NE(row.find("DejaVu"), std::string::npos) << row;
  }
  EXPECT_GE(count, 3) << fonts;  // the text face, its bold and the monospace face at least
}

TEST_F(PaperTest, CodePageCharactersComeBackAsTheSameCharacters) {
  std::string report;
  ASSERT_EQ(Klausur({"--pdf", "K.PDF"}, report), 0) << report;
  const std::string text = PdfText("K.PDF");
  EXPECT_NE(text.find(kSpecialLine), std::string::npos);
  for (const std::string& line : kBoxLines) EXPECT_NE(text.find(line), std::string::npos) << line;
  // The glyphs of bytes 1 .. 31 as the trainer shows them: ☺ ☻ ♥ … ▼.
  const std::string glyphs = services::Cp437ToUtf8(GlyphBytes(), true);
  std::string withoutBlanks;
  for (char c : text)
    if (c != ' ') withoutBlanks += c;
  EXPECT_NE(withoutBlanks.find(glyphs), std::string::npos) << glyphs;
}

TEST_F(PaperTest, VersionsDifferInOrderAndEachKeyMatchesItsOwnPaper) {
  std::string report;
  ASSERT_EQ(Klausur({"--pdf", "K.PDF", "--loesungen", "L.PDF", "--varianten", "3"}, report), 0) << report;
  EXPECT_NE(report.find("3 Varianten (A, B, C)"), std::string::npos) << report;
  // Each version's pages carry its letter; its paper starts at "Seite 1".
  const std::string paperText = PdfText("K.PDF"), keyText = PdfText("L.PDF");
  std::vector<std::string> orders;
  for (char v : {'A', 'B', 'C'}) {
    SCOPED_TRACE(v);
    const std::string group = std::string("Gruppe ") + v;
    const std::string next = v == 'C' ? std::string() : std::string("Gruppe ") + static_cast<char>(v + 1);
    // The version's part of the paper: from its letter's first page up to
    // the next version's.
    const std::size_t from = paperText.find(group);
    ASSERT_NE(from, std::string::npos);
    const std::string part = OneBlank(paperText.substr(from, next.empty() ? std::string::npos
                                                                          : paperText.find(next, from) - from));
    const std::size_t keyFrom = keyText.find(group);
    ASSERT_NE(keyFrom, std::string::npos);
    const std::vector<std::string> key =
        Lines(keyText.substr(keyFrom, next.empty() ? std::string::npos : keyText.find(next, keyFrom) - keyFrom));
    // Which bank question stands as Aufgabe i, and where its choices went.
    std::string order;
    for (std::size_t i = 0; i < bank_.size(); ++i) {
      const std::size_t heading = Find(part, "Aufgabe " + std::to_string(i + 1));
      ASSERT_NE(heading, std::string::npos) << i;
      const std::size_t end = i + 1 < bank_.size() ? Find(part, "Aufgabe " + std::to_string(i + 2)) : part.size();
      const std::string block = part.substr(heading, end - heading);
      auto q = std::find_if(bank_.begin(), bank_.end(), [&](const BankQuestion& b) {
        return block.find(OneBlank(b.firstLine)) != std::string::npos;
      });
      ASSERT_NE(q, bank_.end()) << block;
      order += std::to_string(q - bank_.begin() + 1) + ":";
      const std::string heading2 = "Aufgabe " + std::to_string(i + 1) + " ";
      auto keyLine = std::find_if(key.begin(), key.end(), [&](const std::string& l) { return l.rfind(heading2, 0) == 0; });
      ASSERT_NE(keyLine, key.end());
      if (q->choices.empty()) {
        EXPECT_NE(keyLine->find(q->keyAnswer), std::string::npos) << *keyLine;
        continue;
      }
      // The number the paper gives the right choice is the number the key names.
      std::smatch m;
      const std::string right = q->choices[static_cast<std::size_t>(std::stoi(q->q.solution) - 1)];
      ASSERT_TRUE(std::regex_search(block, m, std::regex("(\\d)\\) " + right))) << block;
      EXPECT_NE(keyLine->find(m[1].str() + ") " + right), std::string::npos) << *keyLine;
      for (const std::string& c : q->choices) order += c.substr(0, 2);
    }
    orders.push_back(order);
  }
  EXPECT_NE(orders[0], orders[1]);
  EXPECT_NE(orders[1], orders[2]);
  EXPECT_NE(orders[0], orders[2]);
  // Every page of the paper names its version.
  for (int page = 1; page <= Pages("K.PDF"); ++page)
    EXPECT_NE(PageText("K.PDF", page).find("Gruppe "), std::string::npos) << page;

  // The same exam gives the same versions again.
  const std::string again = paperText;
  ASSERT_EQ(Klausur({"--pdf", "K.PDF", "--loesungen", "L.PDF", "--varianten", "3"}, report), 0) << report;
  EXPECT_EQ(PdfText("K.PDF"), again);
}

TEST_F(PaperTest, TheRenderedPageShowsThePicturesPixelsWhereTheLayoutPutThem) {
  const paper::PdfDocument doc = InProcess(1);
  ASSERT_EQ(doc.pictures.size(), 2u);
  dir_.Write("IP.PDF", doc.bytes);
  // Poppler smooths a picture drawn at less than four times its size
  // whatever the file asks for: at 400 dpi every picture pixel is four page
  // pixels wide or more, each drawn in its own colour.
  constexpr int kDpi = 400;
  const double scale = kDpi / 72.0;
  for (const paper::PicturePlacement& p : doc.pictures) {
    const std::string name = p.pixelWidth == 640 ? "KREIS" : "DREIECK";
    SCOPED_TRACE(name);
    viewertest::ViewerRun viewer = viewertest::RunViewer(dir_, {name}, "Enter\n");
    ASSERT_TRUE(viewer.picture);
    // The picture's box and a margin of 8 page pixels around it.
    const int left = static_cast<int>(p.x * scale) - 8, top = static_cast<int>(p.y * scale) - 8;
    const int width = static_cast<int>(p.width * scale) + 16, height = static_cast<int>(p.height * scale) + 16;
    const std::string page = std::to_string(p.page);
    ASSERT_EQ(viewertest::RunTool({"/usr/bin/pdftoppm", "-r", std::to_string(kDpi), "-f", page, "-l", page, "-x",
                                   std::to_string(left), "-y", std::to_string(top), "-W", std::to_string(width), "-H",
                                   std::to_string(height), "-singlefile", dir_.File("IP.PDF"), dir_.File("region")},
                                  "/dev/null"),
              0);
    auto rendered = viewertest::ParsePpm(dir_.Read("region.ppm"));
    ASSERT_TRUE(rendered);
    ASSERT_EQ(rendered->width, width);
    // The picture pixel at the centre of every picture pixel's cell on the page.
    long compared = 0, differing = 0;
    for (int sy = 0; sy < p.pixelHeight; ++sy)
      for (int sx = 0; sx < p.pixelWidth; ++sx) {
        const int px = static_cast<int>((p.x + (sx + 0.5) * p.width / p.pixelWidth) * scale) - left;
        const int py = static_cast<int>((p.y + (sy + 0.5) * p.height / p.pixelHeight) * scale) - top;
        const auto* got = &rendered->rgb[static_cast<std::size_t>(3 * (py * rendered->width + px))];
        const auto* want = &viewer.picture->rgb[static_cast<std::size_t>(3 * (sy * viewer.picture->width + sx))];
        ++compared;
        for (int c = 0; c < 3; ++c)
          if (std::abs(got[c] - want[c]) > 3) {
            ++differing;
            break;
          }
      }
    EXPECT_EQ(compared, static_cast<long>(p.pixelWidth) * p.pixelHeight);
    EXPECT_LE(differing, compared / 500) << differing << " of " << compared;
    // Beside the picture the page is white.
    const auto* beside = &rendered->rgb[static_cast<std::size_t>(3 * (height / 2 * rendered->width + 2))];
    EXPECT_EQ(beside[0] + beside[1] + beside[2], 3 * 255);
  }
}

TEST_F(PaperTest, AQuestionNeverStartsOnOnePageAndEndsOnTheNext) {
  // Forty questions with a picture each run over many pages.
  dir_.Write("KLAUSUR.NUR", Repeat(" 1 \r\n 2 \r\n 3 \r\n", 13) + " 1 \r\n");
  std::string report;
  ASSERT_EQ(Klausur({"--pdf", "K.PDF", "--loesungen", "L.PDF"}, report), 0) << report;
  const int pages = Pages("K.PDF");
  ASSERT_GT(pages, 10);
  int seen = 0;
  for (int page = 1; page <= pages; ++page) {
    const std::string text = OneBlank(PageText("K.PDF", page));
    EXPECT_NE(text.find("Seite " + std::to_string(page) + " von " + std::to_string(pages)), std::string::npos);
    // Every question that starts on this page ends on it: its answer area
    // (the last choice or the answer line) is there too.
    for (std::size_t at = text.find("Aufgabe "); at != std::string::npos; at = text.find("Aufgabe ", at + 1)) {
      ++seen;
      const std::size_t next = text.find("Aufgabe ", at + 1);
      const std::string block = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
      EXPECT_TRUE(block.find("4) 220 Ohm") != std::string::npos || block.find("Antwort:") != std::string::npos)
          << "page " << page << ": " << block;
    }
  }
  EXPECT_EQ(seen, 40);
}

TEST_F(PaperTest, TheCommandLineRefusesWhatItCannotDo) {
  struct Case {
    std::vector<std::string> args;
    std::string exam;  // KLAUSUR.NUR; "-" for none
    int status;
    std::string says;
  } cases[] = {
      {{"--pdf="}, " 1 \r\n", 2, "Aufruf"},
      {{"--pdf"}, " 1 \r\n", 2, "Aufruf"},
      {{"--pdf", "K.PDF", "--varianten", "7"}, " 1 \r\n", 2, "keine Zahl von 2 bis 6"},
      {{"--pdf", "K.PDF", "--varianten", "1"}, " 1 \r\n", 2, "keine Zahl von 2 bis 6"},
      {{"--pdf", "K.PDF", "--farbe"}, " 1 \r\n", 2, "Unbekannte Angabe: --farbe"},
      {{"--pdf", "K.PDF", "--loesungen", "K.PDF"}, " 1 \r\n", 2, "Aufruf"},
      {{"--pdf", "K.PDF"}, "-", 1, "KLAUSUR.NUR fehlt"},
      {{"--pdf", "K.PDF"}, "", 1, "keine Frage"},
      {{"--pdf", "K.PDF"}, " 1 \r\n 99 \r\n", 1, "Die Frage 99 der Klausur gibt es in der Fragenbank nicht"},
      {{"--pdf", "K.PDF"}, Repeat(" 1 \r\n", 201), 1, "mehr als 200 Fragen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    if (c.exam == "-")
      dir_.Remove("KLAUSUR.NUR");
    else
      dir_.Write("KLAUSUR.NUR", c.exam);
    std::string report;
    EXPECT_EQ(Klausur(c.args, report), c.status);
    EXPECT_NE(report.find(c.says), std::string::npos) << report;
    EXPECT_FALSE(dir_.Exists("K.PDF"));
  }
}

TEST_F(PaperTest, ALinkWhereThePaperIsToGoIsLeftAloneAndNamed) {
  dir_.Write("ZIEL", "bleibt");
  ASSERT_EQ(::symlink("ZIEL", dir_.File("K.PDF").c_str()), 0);
  std::string report;
  EXPECT_EQ(Klausur({"--pdf", "K.PDF"}, report), 1);
  EXPECT_NE(report.find("K.PDF wurde nicht geschrieben."), std::string::npos) << report;
  EXPECT_NE(report.find("symbolischer Link"), std::string::npos) << report;
  EXPECT_EQ(dir_.Read("ZIEL"), "bleibt");
}

TEST_F(PaperTest, AMissingPictureIsNamedAndThePaperWrittenWithoutIt) {
  dir_.Remove("DREIECK.PCX");
  dir_.Write("KREIS.PCX", "kein Bild");
  std::string report;
  ASSERT_EQ(Klausur({"--pdf", "K.PDF"}, report), 0) << report;
  EXPECT_NE(report.find("Frage 1: Bild KREIS nicht darstellbar"), std::string::npos) << report;
  EXPECT_NE(report.find("Frage 3: Bild DREIECK nicht darstellbar"), std::string::npos) << report;
  EXPECT_EQ(Lines(Tool({"pdfimages", "-list", dir_.File("K.PDF")})).size(), 2u);  // the header alone
}

TEST_F(PaperTest, F6WritesBothFilesBesideTheTextFileSaysWhereAndPrintsThroughTheCommand) {
  dir_.Write("SAPIENTRON.INI", "printer = |tee GEDRUCKT.PDF\r\n");
  const testsupport::RunResult r = testsupport::RunScripted(testsupport::ProgramCopy(dir_, "klausur"), dir_,
                                                            "F6\nsnapshot\ntext 2\nsnapshot\ntext j\nsnapshot\nEnter\nEsc\n");
  ASSERT_GE(r.screens.size(), 3u) << r.errorOutput;
  EXPECT_TRUE(r.screens[0].Contains("Anzahl der Varianten (1-6, RETURN = 1) ?"));
  EXPECT_TRUE(r.screens[1].Contains("KLAUSUR.PDF und KLAUSUR-LOESUNG.PDF: 6 Fragen, Varianten A, B"));
  EXPECT_TRUE(r.screens[1].Contains(" in " + std::filesystem::canonical(dir_.Path()).string().substr(0, 60)));
  EXPECT_TRUE(r.screens[1].Contains("Die Klausur jetzt drucken (J/N) ?"));
  EXPECT_TRUE(r.screens[2].Contains("KLAUSUR.PDF wurde dem Drucker übergeben"));
  EXPECT_EQ(dir_.Read("KLAUSUR.PDF").substr(0, 5), "%PDF-");
  EXPECT_EQ(dir_.Read("KLAUSUR-LOESUNG.PDF").substr(0, 5), "%PDF-");
  // The spooler got the paper byte for byte, not turned into UTF-8.
  EXPECT_EQ(dir_.Read("GEDRUCKT.PDF"), dir_.Read("KLAUSUR.PDF"));
  EXPECT_NE(PdfText("KLAUSUR-LOESUNG.PDF").find("Gruppe B"), std::string::npos);
}

TEST_F(PaperTest, TheHelpPageNamesF6) {
  const testsupport::RunResult r =
      testsupport::RunScripted(testsupport::ProgramCopy(dir_, "klausur"), dir_, "F1\nsnapshot\nEnter\nEsc\n");
  ASSERT_GE(r.screens.size(), 1u);
  EXPECT_EQ(r.screens[0].Text(21, 4, 69), "Mit F6 entstehen KLAUSUR.PDF und KLAUSUR-LOESUNG.PDF (Varianten A-F).");
}

TEST(PictureRule, TheTextNamesThePictureFile) {
  const std::vector<bank::PictureEntry> pictures = {bank::PictureFromItem("DREIECK"), bank::PictureFromItem("KREIS")};
  struct Case {
    std::vector<std::string> lines;
    std::string picture;
  } cases[] = {
      {{"(Schaltbild: Taste F3, Bild KREIS)"}, "KREIS"},
      {{"Siehe kreis.pcx unten."}, "KREIS"},
      {{"bild dreieck"}, "DREIECK"},
      {{"Ein Dreieck hat drei Ecken."}, ""},
      {{"Bild", "KREIS"}, ""},  // not across a line end
      {{"Bild KREISE"}, ""},
      {{"KREIS.PCXE"}, ""},
      {{"Bild KREIS.PCX und Bild DREIECK"}, "DREIECK"},  // the first entry of GRAFIK.DAX named
  };
  for (const Case& c : cases) EXPECT_EQ(bank::NamedPicture(c.lines, pictures), c.picture) << c.lines[0];
}

}  // namespace

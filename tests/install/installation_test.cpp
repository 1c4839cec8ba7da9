// The demo installation as the programs of the suite will meet it: every
// file is read here with the readers the programs use (bank, console,
// scrambler), from the directory the build made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bank/exchange.h"
#include "bank/linefiles.h"
#include "bank/numbers.h"
#include "bank/records.h"
#include "bank/textitem.h"
#include "console/console.h"
#include "services/cp437.h"
#include "services/filecrpt.h"
#include "services/files.h"
#include "services/settings.h"
#include "services/strings.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

const std::string kDemo = SAPIENTRON_DEMO_DIR;

std::string Bytes(const std::string& name) { return testsupport::ReadPath(kDemo + "/" + name); }

// The readers open files by bare name in the program directory.
class DemoInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    ASSERT_TRUE(fs::is_directory(kDemo)) << kDemo;
    fs::current_path(kDemo);
  }
  void TearDown() override { fs::current_path(previous_); }
  fs::path previous_;
};

// Every line of a text file of the installation ends with CR LF, and no
// UTF-8 from the sources was left unconverted.
void ExpectCp437CrLf(const std::string& name, std::size_t maxWidth) {
  const std::string bytes = Bytes(name);
  ASSERT_FALSE(bytes.empty()) << name;
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << name;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << name << ": bare LF at byte " << i;
    }
    auto b = static_cast<unsigned char>(bytes[i]);
    if ((b == 0xC3 || b == 0xC2 || b == 0xE2) && i + 1 < bytes.size()) {
      auto next = static_cast<unsigned char>(bytes[i + 1]);
      ASSERT_FALSE(next >= 0x80 && next <= 0xBF && b != 0xE2) << name << ": UTF-8 sequence at byte " << i;
    }
  }
  for (const std::string& line : services::SplitLines(bytes)) EXPECT_LE(line.size(), maxWidth) << name << ": " << line;
}

TEST_F(DemoInstallation, EveryFileOfTheInstallationIsThere) {
  for (const char* name :
       {"FRAGEN.DAX", "HELP.DAX", "THEMEN.DAX", "ANZFRAGN.DAX", "THMFRAG.DAX", "VERZ.DAX", "STICHWT.DAX",
        "GRAFIK.DAX", "KLAUSUR.NUR", "SATZ.DAX", "PRINTER.DAX", "FIKAT.CHR", "FIKAS.CHR", "bild.scr", "auswert.Scr",
        "ANALYSE.SCR", "asci.scr", "fueger.scr", "BEDIENG.DAX", "VERZEICH.DAX", "sahelp.dax", "BEISPIEL.TXT",
        "LEHRER.DOC"}) {
    EXPECT_TRUE(services::FileExists(name)) << name;
    EXPECT_GT(services::FileSizeByName(name), 0) << name;
  }
  // A few information texts besides the exchange-format example.
  EXPECT_GE(services::FileCount("*.TXT"), 4);
}

TEST_F(DemoInstallation, TheLearnersTextsHoldNoTeachersNotes) {
  // The learners' list shows every *.TXT: the notes for teachers (how to
  // change questions, solutions, the exam) are kept under another name.
  for (const std::string& name : services::ListFiles("*.TXT")) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Bytes(services::TrimRight(name)).find("LEHRKRÄFTE"_cp), std::string::npos);
  }
  EXPECT_NE(Bytes("LEHRER.DOC").find("HINWEISE FÜR LEHRKRÄFTE"_cp), std::string::npos);
  // The texts that tell teachers how to edit name the suite's own
  // conversion, not one that stops half-way.
  for (const char* name : {"LEHRER.DOC", "BEISPIEL.TXT"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(Bytes(name).find("konfig --nach-utf8"), std::string::npos);
    EXPECT_NE(Bytes(name).find("konfig --nach-cp437"), std::string::npos);
    EXPECT_EQ(Bytes(name).find("iconv -f"), std::string::npos);
  }
}

TEST_F(DemoInstallation, ProgramsThatWereBuiltStandBesideTheData) {
  int found = 0;
  for (const char* program : {"sapi_5a", "savga", "klausur", "ascii", "wandler", "fueger", "konfig"}) {
    const fs::path built = fs::path(testsupport::BinDir()) / program;
    if (!fs::exists(built)) continue;
    ++found;
    const fs::path copy = fs::path(kDemo) / program;
    ASSERT_TRUE(fs::exists(copy)) << program;
    EXPECT_EQ(fs::file_size(copy), fs::file_size(built)) << program;
    EXPECT_EQ(::access(copy.c_str(), X_OK), 0) << program;
  }
  if (found == 0) GTEST_SKIP() << "no program of the suite is built yet";
}

TEST_F(DemoInstallation, QuestionsAndExplanationsAreWholeRecordsAndCanAllBeAsked) {
  const auto questionBytes = services::FileSizeByName("FRAGEN.DAX");
  const auto helpBytes = services::FileSizeByName("HELP.DAX");
  EXPECT_EQ(questionBytes % bank::kQuestionRecordSize, 0);
  EXPECT_EQ(helpBytes % bank::kHelpRecordSize, 0);
  const int count = bank::QuestionCount();
  EXPECT_EQ(helpBytes / bank::kHelpRecordSize, count);
  EXPECT_GE(count, 75);

  int choice = 0, text = 0, decimal = 0, words = 0, morePoints = 0;
  for (int n = 1; n <= count; ++n) {
    const bank::QuestionRecord q = bank::ReadQuestion(n);
    const bank::PreparedQuestion p = bank::PrepareQuestion(q);
    SCOPED_TRACE("question " + std::to_string(n));
    ASSERT_TRUE(p.usable);
    EXPECT_GE(p.questionLines, 1);
    if (p.answerLength <= 1) {
      ++choice;
      ASSERT_EQ(p.solution.size(), 1u);
      EXPECT_GE(p.solution[0], '1');
      EXPECT_LE(p.solution[0] - '0', p.highestChoice);
      // The choices are on the screen: a line "n)" for the highest choice.
      bool shown = false;
      const std::string mark = std::to_string(p.highestChoice) + ")";
      for (const std::string& line : q.textLines) shown = shown || line.find(mark) != std::string::npos;
      EXPECT_TRUE(shown) << "choice " << mark << " missing";
    } else {
      ++text;
      if (p.decimalSeparator) ++decimal;
      if (bank::NumericValue(p.solution) == 0) ++words;
      EXPECT_LE(static_cast<int>(p.solution.size()), p.answerLength);
      // A typed answer must match byte for byte, so the question says how
      // to write it, and a solution in capitals asks for capitals.
      std::string how;
      for (const std::string& line : q.textLines) {
        std::string t = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (t.starts_with("Eingabe")) how = t;
      }
      EXPECT_FALSE(how.empty()) << "no line \"Eingabe ...\" telling how to type the answer";
      const bool capitals = std::any_of(p.solution.begin(), p.solution.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
      if (capitals) {
        EXPECT_NE(how.find("Großbuchstaben"_cp), std::string::npos) << how;
      }
    }
    if (p.points != 1) ++morePoints;
    const bank::HelpRecord h = bank::ReadHelp(n);
    EXPECT_TRUE(std::any_of(h.helpLines.begin(), h.helpLines.end(),
                            [](const std::string& l) { return l.find_first_not_of(' ') != std::string::npos; }))
        << "no explanation";
  }
  EXPECT_GT(choice, 0);
  EXPECT_GT(text, 0);
  EXPECT_GT(decimal, 0);
  EXPECT_GT(words, 0);
  EXPECT_GT(morePoints, 0);
}

TEST_F(DemoInstallation, TopicsCoverTheBankInRangesTheTrainerAccepts) {
  const int count = bank::QuestionCount();
  const auto topics = bank::ReadTopics();
  ASSERT_GE(topics.size(), 4u);
  ASSERT_LE(topics.size(), static_cast<std::size_t>(bank::kMaxTopics));
  EXPECT_EQ(bank::TopicLineCount(Bytes("THEMEN.DAX")), static_cast<int>(topics.size()));
  int next = 1;
  for (const bank::TopicEntry& t : topics) {
    SCOPED_TRACE(t.topicTitle);
    EXPECT_TRUE(bank::TopicWithinBank(t, count));
    EXPECT_EQ(t.firstQuestion, next);  // back to back, no gap, no overlap
    EXPECT_GE(t.lastQuestion, t.firstQuestion);
    EXPECT_FALSE(t.topicTitle.empty());
    next = t.lastQuestion + 1;
  }
  EXPECT_EQ(next, count + 1);
}

TEST_F(DemoInstallation, SessionSizesCanAllBeDrawn) {
  const int count = bank::QuestionCount();
  int smallestTopic = count;
  for (const bank::TopicEntry& t : bank::ReadTopics())
    smallestTopic = std::min(smallestTopic, t.lastQuestion - t.firstQuestion + 1);
  struct Case {
    const char* file;
    int limit;
  };
  for (const Case& c : {Case{"ANZFRAGN.DAX", count}, Case{"THMFRAG.DAX", smallestTopic}}) {
    const auto sizes = bank::ReadSizes(c.file);
    ASSERT_FALSE(sizes.empty()) << c.file;
    // Exactly the entries of the file take part (the menu reads at most 6).
    EXPECT_EQ(bank::TextItems(Bytes(c.file)).size(), sizes.size()) << c.file;
    for (const bank::SizeEntry& s : sizes) {
      EXPECT_GE(s.questions, 1) << c.file << ": " << s.menuText;
      EXPECT_LE(s.questions, c.limit) << c.file << ": " << s.menuText;
      EXPECT_LE(s.menuText.size(), 11u) << c.file << ": " << s.menuText;
    }
  }
}

TEST_F(DemoInstallation, KeywordsPointIntoTheBankAndSomeSpanTopics) {
  const int count = bank::QuestionCount();
  const auto topics = bank::ReadTopics();
  auto topicOf = [&](int q) {
    for (std::size_t t = 0; t < topics.size(); ++t)
      if (q >= topics[t].firstQuestion && q <= topics[t].lastQuestion) return static_cast<int>(t);
    return -1;
  };
  const auto keywords = bank::ReadKeywordIndex();
  ASSERT_FALSE(keywords.empty());
  const auto length = services::FileSizeByName("STICHWT.DAX");
  EXPECT_EQ(length % bank::kKeywordRecordSize, 0);
  EXPECT_EQ(bank::KeywordRecordCount(length), static_cast<int>(keywords.size()));
  int spanning = 0;
  for (std::size_t k = 0; k < keywords.size(); ++k) {
    SCOPED_TRACE(keywords[k]);
    EXPECT_LE(keywords[k].size(), static_cast<std::size_t>(bank::kKeywordWidth));
    const std::string raw = Bytes("STICHWT.DAX").substr(k * bank::kKeywordRecordSize, bank::kKeywordRecordSize);
    EXPECT_LE(bank::IntegerValue(raw.substr(0, 4)), bank::kMaxKeywordQuestions);
    const bank::KeywordRecord r = bank::ReadKeywordRecord(static_cast<int>(k) + 1);
    ASSERT_GE(r.keywordCount, 1);
    ASSERT_EQ(r.keywordQuestions.size(), static_cast<std::size_t>(r.keywordCount));
    std::set<int> inTopics;
    for (int q : r.keywordQuestions) {
      EXPECT_GE(q, 1);
      EXPECT_LE(q, count);
      inTopics.insert(topicOf(q));
    }
    if (inTopics.size() > 1) ++spanning;
  }
  EXPECT_GE(spanning, 3);
}

TEST_F(DemoInstallation, PreparedExamAndPicturesAreReadable) {
  const int count = bank::QuestionCount();
  const auto exam = bank::ReadExamList();
  ASSERT_FALSE(exam.empty());
  EXPECT_LE(exam.size(), static_cast<std::size_t>(bank::kMaxExamQuestions));
  std::string written;
  for (int q : exam) {
    EXPECT_GE(q, 1);
    EXPECT_LE(q, count);
    written += bank::ExamLine(q);
  }
  EXPECT_EQ(Bytes("KLAUSUR.NUR"), written);  // the composer's own line form

  const auto pictures = bank::ReadPictures();
  ASSERT_FALSE(pictures.empty());
  // One entry per line: a comma in a note would have made a second one.
  EXPECT_EQ(pictures.size(), bank::ContentLines(Bytes("GRAFIK.DAX")).size());
  int present = 0;
  for (const bank::PictureEntry& p : pictures) {
    EXPECT_FALSE(p.pictureName.empty()) << p.menuText;
    if (services::FileExists(p.pictureName + ".PCX")) ++present;
  }
  // The pictures themselves come with the viewer; once any is there, all are.
  if (present > 0) {
    EXPECT_EQ(present, static_cast<int>(pictures.size()));
  }

  // A question that sends the learner to a picture ("Bild OHMKREIS") names
  // one that the F3 list offers.
  std::set<std::string> offered;
  for (const bank::PictureEntry& p : pictures) offered.insert(p.pictureName);
  int named = 0;
  for (int n = 1; n <= count; ++n) {
    for (const std::string& line : bank::ReadQuestion(n).textLines) {
      std::size_t at = line.find("Bild ");
      if (at == std::string::npos) continue;
      std::size_t end = line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", at + 5);
      const std::string name = line.substr(at + 5, end == std::string::npos ? end : end - at - 5);
      ++named;
      EXPECT_TRUE(offered.count(name)) << "question " << n << " names picture " << name;
    }
  }
  EXPECT_GT(named, 0);
}

TEST_F(DemoInstallation, GradeThresholdsAndPrinterKind) {
  const auto items = bank::TextItems(Bytes("SATZ.DAX"));
  std::vector<int> thresholds;
  for (std::size_t i = 0; i < items.size() && i < 6; ++i) thresholds.push_back(bank::IntegerValue(items[i]));
  EXPECT_EQ(thresholds, (std::vector<int>{87, 75, 62, 50, 30, 0}));
  EXPECT_EQ(items.size(), 6u);

  const auto printer = bank::TextItems(Bytes("PRINTER.DAX"), 1);
  ASSERT_EQ(printer.size(), 1u);
  EXPECT_TRUE(printer[0] == "M" || printer[0] == "L") << printer[0];
}

TEST_F(DemoInstallation, LetterheadsAreScrambledWithTheDefaultKeyAndHold13Lines) {
  const services::Settings defaults;
  for (const char* name : {"FIKAT.CHR", "FIKAS.CHR"}) {
    SCOPED_TRACE(name);
    const auto lines = services::ReadScrambledLines(name, defaults.scrambleKey);
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(lines->size(), 13u);
    // On disk the lines are not readable as they are.
    EXPECT_NE(services::SplitLines(Bytes(name)), *lines);
    EXPECT_FALSE(lines->front().empty());
    for (const std::string& line : *lines) EXPECT_LE(line.size(), 76u) << line;
  }
}

TEST_F(DemoInstallation, TextsFitTheViewerAndTheHelpBox) {
  for (const char* name : {"BEDIENG.DAX", "VERZEICH.DAX", "BEISPIEL.TXT", "LEHRER.DOC"}) ExpectCp437CrLf(name, 78);
  for (const std::string& name : services::ListFiles("*.TXT")) ExpectCp437CrLf(services::TrimRight(name), 78);
  for (const char* name : {"BEDIENG.DAX", "VERZEICH.DAX"}) {
    const auto lines = services::SplitLines(Bytes(name));
    EXPECT_GT(lines.size(), 21u) << name;   // more than one screen: a real text
    EXPECT_LE(lines.size(), 301u) << name;  // the viewer reads no more
  }
  // The manual speaks of the trainer's own menus, in code page 437.
  const std::string manual = Bytes("BEDIENG.DAX");
  for (const std::string& word : {"ANMELDUNG"_cp, "GESAMTPRÜFUNG"_cp, "STICHWORTE"_cp, "AUSWERTUNG"_cp, "F1"_cp})
    EXPECT_NE(manual.find(word), std::string::npos) << services::Cp437ToUtf8(word);

  // Seven lines inside the statistics help box (columns 6 .. 75).
  ExpectCp437CrLf("sahelp.dax", 70);
  EXPECT_EQ(services::SplitLines(Bytes("sahelp.dax")).size(), 7u);
}

// The bytes a reader of the installation takes for something else than a
// character: 26 ends a file, CR and LF end a line.  A text file holds CR
// only before LF and LF only after CR; a file of fixed records (whose
// fields the export writes as lines) holds none of the three.
std::string FirstMisreadByte(const std::string& bytes, bool records) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char b = bytes[i];
    const bool stray = b == 26 || (b == '\r' && (records || i + 1 == bytes.size() || bytes[i + 1] != '\n')) ||
                       (b == '\n' && (records || i == 0 || bytes[i - 1] != '\r'));
    if (stray) {
      const int line = static_cast<int>(std::count(bytes.begin(), bytes.begin() + static_cast<long>(i), '\n')) + 1;
      return "byte " + std::to_string(static_cast<unsigned char>(b)) + " at offset " + std::to_string(i) +
             " (line " + std::to_string(line) + ")";
    }
  }
  return {};
}

TEST_F(DemoInstallation, NoFileHoldsAByteItsReaderTakesForAnEndOrALineBreak) {
  const services::Settings defaults;
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(kDemo)) {
    const std::string name = entry.path().filename().string();
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string ext = upper.substr(upper.find_last_of('.') == std::string::npos ? upper.size() : upper.find_last_of('.'));
    // Programs, screen images and pictures are no text.
    if (ext.empty() || ext == ".SCR" || ext == ".PCX") continue;
    SCOPED_TRACE(name);
    std::string bytes = Bytes(name);
    if (ext == ".CHR") services::ScrambleBytes(bytes, defaults.scrambleKey, defaults.mixConstant);
    const bool records = upper == "FRAGEN.DAX" || upper == "HELP.DAX" || upper == "STICHWT.DAX";
    EXPECT_EQ(FirstMisreadByte(bytes, records), "");
    ++checked;
  }
  // The bank, the line files, the manuals and the texts.
  EXPECT_GE(checked, 20);
}

TEST_F(DemoInstallation, ExampleRecordIsAnImportableExchangeFile) {
  const std::string example = Bytes("BEISPIEL.TXT");
  const bank::FileCheck check = bank::CheckExchangeFile(example);
  EXPECT_EQ(check.result, bank::FileCheckResult::kPassed);
  EXPECT_EQ(check.records(), 1);
  const bank::ExchangeReadResult read = bank::ReadExchangeContent(example);
  ASSERT_FALSE(read.parameterError);
  ASSERT_EQ(read.records.size(), 1u);
  const bank::PreparedQuestion p = bank::PrepareQuestion(read.records[0].question);
  EXPECT_TRUE(p.usable);
  EXPECT_TRUE(p.decimalSeparator);
}

// ------------------------------------------------------------ screen images

console::ScreenImage LoadImage(const char* name) {
  console::ScreenImage image;
  EXPECT_EQ(console::LoadScreenImage(name, image), console::ImageLoad::kOk) << name;
  return image;
}

const console::Cell& At(const console::ScreenImage& image, int row, int col) {
  return image[static_cast<std::size_t>((row - 1) * console::kColumns + (col - 1))];
}

TEST_F(DemoInstallation, ScreenImagesAreWellFormed) {
  for (const char* name : {"bild.scr", "auswert.Scr", "ANALYSE.SCR", "asci.scr", "fueger.scr"}) {
    SCOPED_TRACE(name);
    const std::string bytes = Bytes(name);
    ASSERT_EQ(bytes.size(), 4007u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 253);
    EXPECT_EQ(static_cast<unsigned char>(bytes[5]) | static_cast<unsigned char>(bytes[6]) << 8, 4000);
    const console::ScreenImage image = LoadImage(name);
    // A picture, not an empty screen: several characters and colours.
    std::set<int> chars, attrs;
    for (const console::Cell& c : image) {
      chars.insert(c.ch);
      attrs.insert(c.attr);
    }
    EXPECT_GE(chars.size(), 10u);
    EXPECT_GE(attrs.size(), 3u);
  }
}

// A field a program writes onto one of the images: the image keeps those
// cells blank and gives them the background of the field's colour, so the
// value sits in its frame.
struct Field {
  const char* what;
  int row, col, width, attr;
};

void ExpectFieldsFramed(const char* image, const std::vector<Field>& fields) {
  const console::ScreenImage cells = LoadImage(image);
  for (const Field& f : fields) {
    for (int col = f.col; col < f.col + f.width; ++col) {
      const console::Cell& c = At(cells, f.row, col);
      EXPECT_EQ(c.ch, ' ') << image << ", " << f.what << ": cell (" << f.row << ", " << col << ") is not free";
      EXPECT_EQ(c.attr >> 4, f.attr >> 4)
          << image << ", " << f.what << ": cell (" << f.row << ", " << col << ") has another background";
    }
  }
}

TEST_F(DemoInstallation, EvaluationImageFramesTheEvaluationFields) {
  ExpectFieldsFramed("auswert.Scr", {
                                        {"user name", 5, 19, 11, 31},
                                        {"date", 5, 59, 8, 31},
                                        {"start - end", 8, 31, 19, 31},
                                        {"duration", 8, 58, 8, 31},
                                        {"session title", 12, 36, 27, 47},
                                        {"questions", 16, 22, 4, 47},
                                        {"errors", 16, 35, 4, 47},
                                        {"grade", 16, 51, 12, 47},
                                        {"points", 20, 29, 5, 47},
                                        {"points possible", 20, 47, 5, 32},
                                    });
}

TEST_F(DemoInstallation, StatisticsImageFramesTheFigures) {
  std::vector<Field> fields = {
      {"period", 9, 16, 19, 112},  {"sessions", 11, 15, 6, 112},  {"total time", 13, 16, 8, 112},
      {"questions", 15, 15, 7, 112}, {"errors", 17, 15, 7, 112}, {"average", 19, 15, 5, 112},
  };
  for (int row = 6; row <= 21; ++row) {
    fields.push_back({"topic title", row, 47, 27, 79});
    fields.push_back({"topic share", row, 75, 6, 78});
  }
  ExpectFieldsFramed("ANALYSE.SCR", fields);
}

// Every frame an image draws has its four corners: from a top-left
// corner, the first top-right corner to its right on that row, the first
// bottom-left corner below it in that column, and the bottom-right corner
// where the two meet.  A panel that reaches the screen edge is no frame.
TEST_F(DemoInstallation, EveryFrameOfTheScreenImagesIsClosed) {
  const std::string topLeft = "┌╔"_cp, topRight = "┐╗"_cp, bottomLeft = "└╚"_cp, bottomRight = "┘╝"_cp;
  auto is = [](const std::string& set, int ch) { return set.find(static_cast<char>(ch)) != std::string::npos; };
  int frames = 0;
  for (const char* name : {"bild.scr", "auswert.Scr", "ANALYSE.SCR", "asci.scr", "fueger.scr"}) {
    const console::ScreenImage image = LoadImage(name);
    for (int row = 1; row <= console::kRows; ++row)
      for (int col = 1; col <= console::kColumns; ++col) {
        if (!is(topLeft, At(image, row, col).ch)) continue;
        ++frames;
        int right = col + 1, bottom = row + 1;
        while (right <= console::kColumns && !is(topRight, At(image, row, right).ch)) ++right;
        while (bottom <= console::kRows && !is(bottomLeft, At(image, bottom, col).ch)) ++bottom;
        const bool closed = right <= console::kColumns && bottom <= console::kRows &&
                            is(bottomRight, At(image, bottom, right).ch);
        EXPECT_TRUE(closed) << name << ": the frame from (" << row << ", " << col << ") is open";
      }
  }
  EXPECT_GE(frames, 6);
}

TEST_F(DemoInstallation, ToolImagesLeaveRoomForTheProgressLines) {
  std::vector<Field> ascii, linker;
  for (int row = 5; row <= 20; ++row) {
    ascii.push_back({"export progress", row, 20, 39, 112});
    linker.push_back({"link progress", row, 16, 50, 112});
  }
  ExpectFieldsFramed("asci.scr", ascii);
  ExpectFieldsFramed("fueger.scr", linker);
}

// ------------------------------------------------------------ the trainer

TEST(DemoTrainer, StartsOnItsMainScreenOverTheDemoPicture) {
  if (!fs::exists(fs::path(kDemo) / "sapi_5a")) GTEST_SKIP() << "the trainer is not built yet";
  // A fresh copy, as a new user would find it; the run adds its log.
  testsupport::TempDir dir;
  for (const auto& entry : fs::directory_iterator(kDemo))
    fs::copy(entry.path(), fs::path(dir.Path()) / entry.path().filename());
  // The title picture comes first when the viewer is there; a key ends it.
  const std::string keys = fs::exists(fs::path(kDemo) / "savga") ? "Enter\n" : "";
  const testsupport::RunResult run = testsupport::RunScripted(dir.File("sapi_5a"), dir, keys);
  ASSERT_FALSE(run.screens.empty()) << run.errorOutput;
  const testsupport::ScreenShot& screen = run.Final();

  console::ScreenImage picture;
  const fs::path previous = fs::current_path();
  fs::current_path(kDemo);
  ASSERT_EQ(console::LoadScreenImage("bild.scr", picture), console::ImageLoad::kOk);
  fs::current_path(previous);
  // Below the menu's reach the picture shows unchanged.
  for (int row = 13; row <= 23; ++row) {
    std::string expected;
    for (int col = 1; col <= 80; ++col) expected.push_back(static_cast<char>(At(picture, row, col).ch));
    EXPECT_EQ(screen.Row(row), services::Cp437ToUtf8(expected, true)) << "row " << row;
  }
  EXPECT_TRUE(screen.Contains("ANMELDUNG")) << screen.Row(1);
  EXPECT_TRUE(screen.Contains("MENÜAUSWAHL MIT")) << screen.Row(25);
  EXPECT_TRUE(dir.Exists("MASTER.DAX"));
}

// Every question of the bank, asked in a prepared exam and answered by
// typing its stored solution as a learner would (the digit of a choice,
// the text of a text answer, Enter when the field is not full by then), is
// judged right: no solution is longer than its field, needs keys the field
// refuses, or differs from what is typed.
TEST(DemoTrainer, EveryQuestionAnsweredAsItsSolutionSaysIsJudgedRight) {
  if (!fs::exists(fs::path(kDemo) / "sapi_5a")) GTEST_SKIP() << "the trainer is not built yet";
  testsupport::TempDir dir;
  for (const auto& entry : fs::directory_iterator(kDemo))
    fs::copy(entry.path(), fs::path(dir.Path()) / entry.path().filename());

  const fs::path previous = fs::current_path();
  fs::current_path(dir.Path());
  const int count = bank::QuestionCount();
  std::string exam, answers;
  int points = 0;
  for (int n = 1; n <= count; ++n) {
    exam += bank::ExamLine(n);
    const bank::QuestionRecord q = bank::ReadQuestion(n);
    const bank::PreparedQuestion p = bank::PrepareQuestion(q);
    points += p.points;
    // The solution as stored, without its fill blanks, is what is typed.
    const std::string typed = services::TrimRight(q.solution);
    answers += "text " + services::Cp437ToUtf8(typed, false) + "\n";
    const int field = p.answerLength <= 1 ? 1 : p.answerLength;
    if (static_cast<int>(typed.size()) < field) answers += "Enter\n";
    answers += "text j\n";
  }
  fs::current_path(previous);
  ASSERT_GE(count, 75);
  ASSERT_LE(count, bank::kMaxExamQuestions);
  dir.Write("KLAUSUR.NUR", exam);

  const std::string keys = testsupport::TitleKey() +
                           "Enter\ntext Prüfer\nEnter\ntext geheim\nEnter\ntext j\n"  // log in, register
                           "Right\nEnd\nEnter\n" +                                     // PRÜFUNG / KLAUSUR
                           answers;
  const testsupport::RunResult run = testsupport::RunScripted(dir.File("sapi_5a"), dir, keys);
  ASSERT_FALSE(run.screens.empty()) << run.errorOutput;
  const testsupport::ScreenShot& screen = run.Final();
  ASSERT_TRUE(screen.Contains("AUSWERTUNG")) << screen.Row(1) << "\n" << screen.Row(3) << "\n" << screen.Row(23);
  auto figure = [&](int row, int col, int value) {
    const std::string text = services::NumberText(value) + " ";
    return screen.Text(row, col, static_cast<int>(text.size())) == text;
  };
  EXPECT_TRUE(figure(16, 22, count)) << "questions: " << screen.Row(16);
  EXPECT_TRUE(figure(16, 35, 0)) << "errors: " << screen.Row(16);
  EXPECT_TRUE(figure(20, 29, points)) << "points earned: " << screen.Row(20);
  EXPECT_TRUE(figure(20, 47, points)) << "points possible: " << screen.Row(20);
  EXPECT_TRUE(screen.Contains("SEHR GUT"));
}

}  // namespace

// The exchange against readers that are not ours and files as the learning
// platforms write them: every GIFT export parsed by gift-pegjs and every
// Moodle XML export by Python's XML parser, compared field by field with
// the bank; GIFT and Moodle XML files of each kind imported; imports of a
// million questions under a memory limit; and what the exports say about
// pictures, true/false questions and case.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "bank/linefiles.h"
#include "bank/numbers.h"
#include "exchange_testing.h"
#include "services/cp437.h"
#include "services/settings.h"
#include "services/strings.h"
#include "viewer_testing.h"

namespace {

namespace fs = std::filesystem;
using exchangetest::Austausch;
using exchangetest::Fields;
using exchangetest::FieldsOf;
using exchangetest::Record;
using testsupport::TempDir;

// A question as a reader prints it (see tests/exchange/readers).
struct ReadQuestion {
  std::string type, title, stem, feedback, number, truth, usecase;
  std::vector<std::pair<bool, std::string>> choices;
  std::vector<std::string> files;
};
struct ReadFile {
  std::vector<std::string> categories;
  std::vector<ReadQuestion> questions;
};

std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
      continue;
    }
    out += s[i];
  }
  return out;
}

std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \n") + 1 - a);
}

// gift-pegjs reads a run of blanks as one blank (the platform shows a text
// so): its texts are compared with the bank's with their blanks collapsed.
std::string Collapsed(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' && !out.empty() && (out.back() == ' ' || out.back() == '\n')) continue;
    if (c == '\n' && !out.empty() && out.back() == ' ') out.pop_back();
    out += c;
  }
  return out;
}

// Runs a reader of the readers folder over file of dir.
ReadFile RunReader(const std::vector<std::string>& command, const TempDir& dir) {
  ReadFile read;
  const int status = viewertest::RunTool(command, dir.File("read.txt"));
  EXPECT_EQ(status, 0) << command[1] << " " << command.back() << ":\n" << dir.Read("read.txt");
  for (const std::string& line : exchangetest::Lines(dir.Read("read.txt"))) {
    const std::size_t tab = line.find('\t');
    const std::string tag = line.substr(0, tab), rest = tab == std::string::npos ? "" : line.substr(tab + 1);
    if (tag == "Q") {
      const std::size_t t = rest.find('\t');
      if (rest.substr(0, t) == "Category") {
        read.categories.push_back(Unescape(rest.substr(t + 1)));
        continue;
      }
      read.questions.push_back({});
      read.questions.back().type = rest.substr(0, t);
      read.questions.back().title = Unescape(rest.substr(t + 1));
      continue;
    }
    if (read.questions.empty()) continue;
    ReadQuestion& q = read.questions.back();
    if (tag == "S") q.stem = Unescape(rest);
    if (tag == "F") q.feedback = Unescape(rest);
    if (tag == "N") q.number = rest;
    if (tag == "B") q.truth = rest;
    if (tag == "U") q.usecase = rest;
    if (tag == "P") q.files.push_back(Unescape(rest));
    if (tag == "C") q.choices.push_back({rest[0] == '1', Unescape(rest.substr(2))});
  }
  return read;
}

const std::string kReaders = SAPIENTRON_EXCHANGE_READERS;

ReadFile ReadGift(const TempDir& dir, const std::string& file) {
  EXPECT_TRUE(fs::exists(kReaders + "/node_modules/gift-pegjs/package.json"))
      << "gift-pegjs is missing: scripts/deps.sh installs it into tests/exchange/readers";
  return RunReader({"/usr/bin/node", kReaders + "/gift.js", dir.File(file)}, dir);
}

ReadFile ReadMoodle(const TempDir& dir, const std::string& file) {
  return RunReader({"/usr/bin/python3", kReaders + "/moodle.py", dir.File(file)}, dir);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) s += '\n';
    s += services::Cp437ToUtf8(lines[i]);
  }
  return s;
}

// A reader's question is the bank's record: the same kind, text, answers
// and explanation; where the question embeds its picture, the trainer's F3
// instruction is not expected in its text.
void ExpectReadAsRecord(const ReadQuestion& read, const bank::BankRecord& record, const std::string& where,
                        bool collapsed) {
  SCOPED_TRACE(where + " " + read.title);
  auto same = [collapsed](const std::string& s) { return collapsed ? Collapsed(Trim(s)) : Trim(s); };
  const Fields f = FieldsOf(record);
  std::vector<std::string> text = f.text;
  if (!read.files.empty())
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](const std::string& l) { return l.find("Taste F3") != std::string::npos; }),
               text.end());
  EXPECT_EQ(same(read.stem), same(Joined(text)));
  EXPECT_EQ(same(read.feedback), same(Joined(f.help)));
  const bool oneDigit = bank::IntegerValue(f.answerLength) <= 1;
  const std::string solution = services::Cp437ToUtf8(f.solution);
  if (oneDigit && f.choices.size() == 2 && f.choices[0] == "Richtig" && f.choices[1] == "Falsch") {
    EXPECT_EQ(read.type, "TF");
    EXPECT_EQ(read.truth, solution == "1" ? "true" : "false");
  } else if (oneDigit && !f.choices.empty()) {
    ASSERT_EQ(read.type, "MC");
    ASSERT_EQ(read.choices.size(), f.choices.size());
    for (std::size_t i = 0; i < f.choices.size(); ++i) {
      EXPECT_EQ(same(read.choices[i].second), same(services::Cp437ToUtf8(f.choices[i])));
      EXPECT_EQ(read.choices[i].first, solution == std::to_string(i + 1)) << i + 1;
    }
  } else if (std::string n = bank::NormaliseSolution(f.solution).text;
             !oneDigit && n.find_first_not_of("-0123456789.") == std::string::npos &&
             n.find_first_of("0123456789") != std::string::npos) {
    EXPECT_EQ(read.type, "Numerical");
    EXPECT_DOUBLE_EQ(std::stod(read.number), std::stod(n));
  } else {
    EXPECT_EQ(read.type, "Short");
    ASSERT_EQ(read.choices.size(), 1u);
    std::string answer = read.choices[0].second;
    for (std::size_t at; (at = answer.find("\\*")) != std::string::npos;) answer.erase(at, 1);
    EXPECT_EQ(same(answer), same(solution));
  }
}

// Every question a reader read is the record its name numbers.
void ExpectReadAsBank(const ReadFile& read, const std::vector<bank::BankRecord>& records, std::size_t expected,
                      bool collapsed) {
  ASSERT_EQ(read.questions.size(), expected);
  for (const ReadQuestion& q : read.questions) {
    const int n = std::atoi(q.title.substr(0, 4).c_str());
    ASSERT_TRUE(n >= 1 && n <= static_cast<int>(records.size())) << q.title;
    ExpectReadAsRecord(q, records[static_cast<std::size_t>(n - 1)], "question " + std::to_string(n), collapsed);
  }
}

class Platform : public testsupport::InProgramDir {
 protected:
  exchangetest::Run Import(const std::string& file, const std::string& content, const std::string& mode = "import") {
    dir_.Write(file, content);
    return Austausch({mode, file});
  }
  // A new installation's empty bank and its placeholder topic.
  void NewInstallation() {
    dir_.Write("FRAGEN.DAX", "");
    dir_.Write("HELP.DAX", "");
    dir_.Write("THEMEN.DAX", *bank::TopicLine(0, 0, "Thema 1") + "\r\n");
  }
};

// ------------------------------------------------------- independent readers

TEST_F(Platform, EveryExportOfTheDemoBankReadsAsTheBankInReadersNotOurs) {
  exchangetest::CopyDemoBank(dir_);
  const auto records = exchangetest::Records(dir_);
  ASSERT_EQ(Austausch({"gift", "demo.gift"}).status, 0);
  ExpectReadAsBank(ReadGift(dir_, "DEMO.GIFT"), records, records.size(), true);
  exchangetest::Run moodle = Austausch({"moodle", "demo.xml"});
  ASSERT_EQ(moodle.status, 0);
  const ReadFile xml = ReadMoodle(dir_, "DEMO.XML");
  ExpectReadAsBank(xml, records, records.size(), false);
  // The pictures go only where the text names them, and each is in the report.
  std::set<std::string> embedded;
  for (const ReadQuestion& q : xml.questions)
    if (!q.files.empty()) embedded.insert(q.title.substr(0, 4) + " " + q.files[0]);
  EXPECT_EQ(embedded.size(), 4u);
  for (const std::string& e : embedded) {
    const int n = std::atoi(e.substr(0, 4).c_str());
    const std::string name = e.substr(5, e.size() - 9);
    EXPECT_NE(Joined(FieldsOf(records[static_cast<std::size_t>(n - 1)]).text).find("Bild " + name), std::string::npos)
        << e;
    EXPECT_NE(moodle.report.find("Frage " + std::to_string(n) + ": Bild " + name + " eingebettet"), std::string::npos)
        << e << "\n"
        << moodle.report;
  }
}

// Texts full of GIFT syntax and of what reads as a format mark, true/false
// questions, numbers and short answers with blanks: the independent
// parser reads exactly the bank.
TEST_F(Platform, TheIndependentGiftParserReadsEveryFieldOfNastyTexts) {
  const std::vector<std::string> texts = {
      "{Mengenklammer} ~Tilde= #Raute: und \\ Rückstrich"_cp, "[html] <b>keine Formatangabe</b> &amp;",
      "[plain] auch nicht", "Stern * und ? und ->", "Umlaute äöü ÄÖÜ ß ½ ±"_cp};
  const std::vector<std::string> solutions = {"a = b", "{x} ~y", "#1: \\ und", "Stern * nicht", "ÄÖÜ ß"_cp};
  std::vector<bank::BankRecord> records;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string& t = texts[i];
    records.push_back(Record({t, "", "   1)  " + t, "   2)  anders"}, "1", "1", "2", "2", "", {t, "  [html] " + t}));
    records.push_back(Record({t}, "1", "27", "1", solutions[i], "3", {}));
  }
  records.push_back(Record({"Die Erde ist rund.", "", "   1)  Richtig", "   2)  Falsch"}, "1", "1", "2", "1", "", {}));
  records.push_back(Record({"Der Mond ist aus Käse."_cp, "", "   1)  Richtig", "   2)  Falsch"}, "1", "1", "2", "2",
                           "", {}));
  records.push_back(Record({"Wie viel?"}, "1", "5", "1", "-12,5", "", {}));
  exchangetest::WriteBank(dir_, records, *bank::TopicLine(static_cast<int>(records.size()), 1, "Alles") + "\r\n");
  exchangetest::Run gift = Austausch({"gift", "t.gift"});
  ASSERT_EQ(gift.status, 0) << gift.report;
  EXPECT_NE(gift.report.find("2 Wahr/Falsch-Fragen"), std::string::npos) << gift.report;
  ExpectReadAsBank(ReadGift(dir_, "T.GIFT"), records, records.size(), true);
  ASSERT_EQ(Austausch({"moodle", "t.xml"}).status, 0);
  ExpectReadAsBank(ReadMoodle(dir_, "T.XML"), records, records.size(), false);
  // Back through our own import the bank is the same, record for record
  // (the export's choices keep their order).
  for (const char* file : {"T.GIFT", "T.XML"}) {
    TempDir empty;
    empty.Write(file, dir_.Read(file));
    fs::current_path(empty.Path());
    exchangetest::Run back = Austausch({std::string(file) == "T.GIFT" ? "import" : "moodle-import", file});
    fs::current_path(dir_.Path());
    ASSERT_EQ(back.status, 0) << back.report;
    const auto imported = exchangetest::Records(empty);
    ASSERT_EQ(imported.size(), records.size()) << back.report;
    for (std::size_t n = 0; n < records.size(); ++n) {
      SCOPED_TRACE(std::string(file) + " " + std::to_string(n + 1));
      if (std::string(file) == "T.GIFT") {
        EXPECT_EQ(exchangetest::Describe(imported[n]), exchangetest::Describe(records[n]));
        continue;
      }
      // Moodle XML has no field for the parameters of the screen (the
      // lines in the question colour, the width of the answer field).
      const Fields was = FieldsOf(records[n]), is = FieldsOf(imported[n]);
      EXPECT_EQ(is.text, was.text);
      EXPECT_EQ(is.choices, was.choices);
      EXPECT_EQ(is.solution, was.solution);
      EXPECT_EQ(is.help, was.help);
      EXPECT_EQ(is.points, was.points);
    }
  }
}

// A teacher's GIFT file through the bank and out again: every question the
// bank can hold is there, read by the independent parser as it was written
// (the choices in their drawn order, the right one the same).
const char* const kCourseGift = R"($CATEGORY: $course$/top/Geschichte und Politik des neunzehnten Jahrhunderts

// Fragen aus der Dokumentation der Plattform
::Grab::Who's buried in Grant's tomb?{=Grant ~no one ~Napoleon ~Churchill ~Mother Teresa}

::Grab2::Who's buried in Grant's tomb?{=no one =nobody}

::Wahr::Grant was buried in a tomb in New York City.{T}

::Falsch::The sun rises in the West.{FALSE}

::Zahl::When was Ulysses S. Grant born?{#1822}

::Kurz::Wer schrieb den Faust?{=Goethe =Johann Wolfgang von Goethe}

$CATEGORY: $course$/top/Erdkunde

::Fluss::[html]<p>Welcher Fluss fließt durch <b>Köln</b>?</p>{=[plain]Rhein ####[html]Der <i>Rhein</i><!-- Quelle\: Atlas --> ist gemeint.}

::Stadt::Hauptstadt der USA?{=Washington, D.C.}

::Eins::Wie heißt die Zahl 1 auf Englisch?{One}

::Farbe::[moodle]Welche Farbe hat der Himmel?{~[plain]grün =[markdown]blau ~[html]<b>rot</b>}
)";

TEST_F(Platform, ACourseFileComesBackFromTheBankAsItWasWritten) {
  NewInstallation();
  exchangetest::Run in = Import("kurs.gift", kCourseGift);
  ASSERT_EQ(in.status, 0) << in.report;
  const ReadFile original = ReadGift(dir_, "kurs.gift");
  ASSERT_EQ(Austausch({"gift", "zurueck.gift"}).status, 0);
  const ReadFile back = ReadGift(dir_, "ZURUECK.GIFT");
  ExpectReadAsBank(back, exchangetest::Records(dir_), original.questions.size(), true);
  const std::vector<std::string> stems = {"Who's buried in Grant's tomb?",
                                          "Who's buried in Grant's tomb?",
                                          "Grant was buried in a tomb in New York City.",
                                          "The sun rises in the West.",
                                          "When was Ulysses S. Grant born?",
                                          "Wer schrieb den Faust?",
                                          "Welcher Fluss fließt durch Köln?",
                                          "Hauptstadt der USA?",
                                          "Wie heißt die Zahl 1 auf Englisch?",
                                          "Welche Farbe hat der Himmel?"};
  for (std::size_t i = 0; i < original.questions.size(); ++i) {
    const ReadQuestion &was = original.questions[i], &is = back.questions[i];
    SCOPED_TRACE(was.title);
    EXPECT_EQ(is.type, was.type);
    EXPECT_EQ(Trim(is.stem), stems[i]);
    EXPECT_EQ(is.truth, was.truth);
    EXPECT_EQ(is.number, was.number);
    // The choices as a set, the right one the same; of several right short
    // answers the first.
    std::set<std::string> choicesWas, choicesIs;
    std::string rightWas, rightIs;
    for (const auto& [right, text] : was.choices) {
      const std::string plain = text == "<b>rot</b>" ? "rot" : text;
      if (was.type == "MC" || rightWas.empty()) choicesWas.insert(plain);
      if (right && rightWas.empty()) rightWas = plain;
    }
    for (const auto& [right, text] : is.choices) {
      choicesIs.insert(text);
      if (right) rightIs = text;
    }
    EXPECT_EQ(choicesIs, choicesWas);
    EXPECT_EQ(rightIs, rightWas);
  }
  EXPECT_EQ(Trim(back.questions[6].feedback), "Der Rhein ist gemeint.");
  // The topics: the long title shortened at a word, the placeholder gone.
  const auto topics = bank::ParseTopics(dir_.Read("THEMEN.DAX"));
  ASSERT_EQ(topics.size(), 2u);
  EXPECT_EQ(services::TrimRight(topics[0].topicTitle), "Geschichte und Politik des");
  EXPECT_EQ(services::TrimRight(topics[1].topicTitle), "Erdkunde");
  EXPECT_EQ(back.categories, (std::vector<std::string>{"$course$/top/Geschichte und Politik des", "$course$/top/Erdkunde"}));
}

TEST_F(Platform, AMoodleXmlFileComesBackFromTheBankAsItWasWritten) {
  NewInstallation();
  exchangetest::Run in = Import("kurs.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<quiz>
  <question type="category"><category><text>$course$/top/Physik</text></category></question>
  <question type="multichoice">
    <name><text>Einheit</text></name>
    <questiontext format="html"><text><![CDATA[<p>Die Einheit des <b>Widerstands</b>?</p>]]></text></questiontext>
    <generalfeedback format="html"><text>Nach Georg Simon Ohm.</text></generalfeedback>
    <defaultgrade>2.0000000</defaultgrade>
    <single>true</single>
    <shuffleanswers>false</shuffleanswers>
    <answer fraction="100" format="html"><text>Ohm</text></answer>
    <answer fraction="0" format="html"><text>Volt</text></answer>
    <answer fraction="0" format="html"><text>Ampere</text></answer>
  </question>
  <question type="truefalse">
    <name><text>Strom</text></name>
    <questiontext format="moodle_auto_format"><text>Strom fließt von Plus nach Minus.</text></questiontext>
    <answer fraction="100"><text>true</text></answer>
    <answer fraction="0"><text>false</text></answer>
  </question>
  <question type="shortanswer">
    <name><text>Gesetz</text></name>
    <questiontext format="plain_text"><text>Wie heißt U = R * I?</text></questiontext>
    <usecase>0</usecase>
    <answer fraction="100"><text>ohmsches Gesetz</text></answer>
    <answer fraction="100"><text>Ohm</text></answer>
  </question>
  <question type="numerical">
    <name><text>Strom</text></name>
    <questiontext format="html"><text>12 V an 100 &#937;: I in A?</text></questiontext>
    <answer fraction="100"><text>0.12</text><tolerance>0</tolerance></answer>
  </question>
</quiz>
)",
                                 "moodle-import");
  ASSERT_EQ(in.status, 0) << in.report;
  EXPECT_NE(in.report.find("nur die erste richtige Antwort \"ohmsches Gesetz\" übernommen, nicht \"Ohm\""),
            std::string::npos)
      << in.report;
  ASSERT_EQ(Austausch({"moodle", "zurueck.xml"}).status, 0);
  const ReadFile back = ReadMoodle(dir_, "ZURUECK.XML");
  const auto records = exchangetest::Records(dir_);
  ExpectReadAsBank(back, records, 4, false);
  ASSERT_EQ(back.questions.size(), 4u);
  EXPECT_EQ(back.categories, (std::vector<std::string>{"$course$/top/Physik"}));
  EXPECT_EQ(back.questions[0].stem, "Die Einheit des Widerstands?");
  EXPECT_EQ(back.questions[0].choices,
            (std::vector<std::pair<bool, std::string>>{{true, "Ohm"}, {false, "Volt"}, {false, "Ampere"}}));
  EXPECT_EQ(back.questions[0].feedback, "Nach Georg Simon Ohm.");
  EXPECT_EQ(bank::QuestionPoints(records[0].question.points), 2);
  EXPECT_EQ(back.questions[1].type, "TF");
  EXPECT_EQ(back.questions[1].truth, "true");
  EXPECT_EQ(back.questions[2].choices, (std::vector<std::pair<bool, std::string>>{{true, "ohmsches Gesetz"}}));
  EXPECT_EQ(back.questions[3].stem, "12 V an 100 Ω: I in A?");
  EXPECT_EQ(back.questions[3].number, "0.12");
}

// ------------------------------------------------------------- GIFT import

struct GiftCase {
  std::string gift;
  std::vector<std::string> text;     // question 1's text lines without its choices (UTF-8)
  std::vector<std::string> choices;  // its choices, in the file's order
  std::string right;                 // the right choice, or the solution
  std::string answerLength;
  const char* reported;  // a text the report holds, or ""
};

// The forms the platform documents for each kind, as they come into the
// bank (choices in whatever order the import draws).
TEST_F(Platform, TheDocumentedGiftFormsBecomeQuestionsALearnerCanAnswer) {
  const GiftCase cases[] = {
      {"Wie heißt die Zahl 1 auf Englisch?{One}", {"Wie heißt die Zahl 1 auf Englisch?"}, {}, "One", "10", ""},
      {"Wer?{=no one}", {"Wer?"}, {}, "no one", "10", ""},
      {"Hauptstadt?{=Washington, D.C.}", {"Hauptstadt?"}, {}, "Washington, D.C.", "16", ""},
      {"Faust?{=Goethe =Johann Wolfgang von Goethe}",
       {"Faust?"},
       {},
       "Goethe",
       "26",
       "nur die erste richtige Antwort \"Goethe\" übernommen, nicht \"Johann Wolfgang von Goethe\""},
      {"Fluss?{=Rhein}", {"Fluss?"}, {}, "Rhein", "10", "mit Unterschied von Groß- und Kleinschreibung"},
      {"Farbe?{~[plain]grün =[moodle]blau ~[markdown]rot}", {"Farbe?"}, {"grün", "blau", "rot"}, "blau", "1", ""},
      {"::T::[html]<p>Erst</p><p>Zweit &amp; <!-- Notiz --> fertig</p>{=[html]<b>ja</b> ~nein}",
       {"Erst", "Zweit &  fertig"},
       {"ja", "nein"},
       "ja",
       "1",
       "HTML in Text umgewandelt"},
      {"Auto-Format mit <br/> Umbruch{#3}", {"Auto-Format mit", "Umbruch"}, {}, "3", "10", "HTML in Text"},
      {"Genau drei?{#3:0}", {"Genau drei?"}, {}, "3", "10", ""},
      {"Wahr?{TRUE}", {"Wahr?"}, {"Richtig", "Falsch"}, "Richtig", "1", ""},
  };
  for (const GiftCase& c : cases) {
    SCOPED_TRACE(c.gift);
    NewInstallation();
    dir_.Write("IN.GIFT", c.gift + "\n");
    exchangetest::Run run = Austausch({"import", "in.gift"});
    ASSERT_EQ(run.status, 0) << run.report;
    const auto records = exchangetest::Records(dir_);
    ASSERT_EQ(records.size(), 1u);
    const Fields f = FieldsOf(records[0]);
    std::vector<std::string> text, choices;
    for (const std::string& l : f.text) text.push_back(services::Cp437ToUtf8(l));
    for (const std::string& l : f.choices) choices.push_back(services::Cp437ToUtf8(l));
    EXPECT_EQ(text, c.text);
    const std::string solution = services::Cp437ToUtf8(f.solution);
    if (c.choices.empty()) {
      EXPECT_TRUE(choices.empty());
      EXPECT_EQ(solution, c.right);
    } else {
      EXPECT_EQ(std::multiset<std::string>(choices.begin(), choices.end()),
                std::multiset<std::string>(c.choices.begin(), c.choices.end()));
      const int right = std::atoi(solution.c_str());
      ASSERT_TRUE(right >= 1 && right <= static_cast<int>(choices.size())) << solution;
      EXPECT_EQ(choices[static_cast<std::size_t>(right - 1)], c.right);
    }
    EXPECT_EQ(f.answerLength, c.answerLength);
    EXPECT_NE(run.report.find(c.reported), std::string::npos) << run.report;
    // The new installation's empty placeholder topic is gone.
    EXPECT_EQ(dir_.Read("THEMEN.DAX"), "1   1    Ohne Kategorie\r\n");
  }
}

// Writers of GIFT put the right answer first; the bank gets each question's
// choices in an order drawn from the question itself, the same on every
// import, and the file's order only when asked.
TEST_F(Platform, ChoicesAreDrawnOncePerQuestionAndTheSameOnEveryImport) {
  std::string gift;
  for (int i = 0; i < 20; ++i)
    gift += "Frage " + std::to_string(i) + "?{=richtig" + std::to_string(i) + " ~falsch a ~falsch b ~falsch c}\n\n";
  auto import = [&](const std::vector<std::string>& extra) {
    NewInstallation();
    dir_.Write("IN.GIFT", gift);
    std::vector<std::string> args = {"import", "in.gift"};
    args.insert(args.end(), extra.begin(), extra.end());
    exchangetest::Run run = Austausch(args);
    EXPECT_EQ(run.status, 0) << run.report;
    return std::pair{run.report, dir_.Read("FRAGEN.DAX")};
  };
  const auto [report, drawn] = import({});
  EXPECT_NE(report.find("Die Antworten der 20 Auswahlfragen stehen in einer aus dem Text jeder Frage gezogenen"),
            std::string::npos)
      << report;
  std::map<std::string, int> rightAt;
  for (const bank::BankRecord& r : exchangetest::Records(dir_)) {
    const Fields f = FieldsOf(r);
    ASSERT_EQ(f.choices.size(), 4u);
    const int right = std::atoi(f.solution.c_str());
    ASSERT_TRUE(right >= 1 && right <= 4);
    EXPECT_EQ(f.choices[static_cast<std::size_t>(right - 1)].rfind("richtig", 0), 0u) << f.choices[0];
    ++rightAt[f.solution];
  }
  // Twenty questions drawn alike would all have the right one in one place.
  EXPECT_GE(rightAt.size(), 3u);
  EXPECT_LT(rightAt["1"], 12);
  EXPECT_EQ(import({}).second, drawn);
  EXPECT_EQ(import({"--reihenfolge=mischen"}).second, drawn);
  import({"--reihenfolge=behalten"});
  for (const bank::BankRecord& r : exchangetest::Records(dir_)) EXPECT_EQ(exchangetest::Rtrim(r.question.solution), "1");
  EXPECT_EQ(Austausch({"import", "in.gift", "--reihenfolge=anders"}).status, 2);
}

// What the import cannot read, or what the bank cannot hold, is refused
// with its line, and the bank stays as it was.
TEST_F(Platform, EveryRefusalNamesTheLineOfWhatItRefuses) {
  const struct {
    std::string file;
    const char* reported;
  } cases[] = {
      {"Gut?{=ja}\n\nLang?{=" + std::string(28, 'x') + "}\n", "Zeile 3: abgelehnt - Lösung mit 28 Zeichen"},
      {"Gut?{=ja}\n\n$CATEGORY: a, \"b\"\n\nK?{=a}\n", "Zeile 3: abgelehnt - Kategorie"},
      {"Gut?{=ja}\n\nViel" + std::string(300000, 'x') + "\n", "Zeile 3: abgelehnt - länger als 256 KiB"},
      {"Gut?{=ja}\n\nViele?{=1 ~2 ~3 ~4 ~5 ~6 ~7 ~8 ~9 ~10}\n", "Zeile 3: abgelehnt - 10 Antworten"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reported);
    NewInstallation();
    dir_.Write("IN.GIFT", c.file);
    const auto before = exchangetest::Snapshot(dir_);
    exchangetest::Run run = Austausch({"import", "in.gift"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.report.find(c.reported), std::string::npos) << run.report;
    EXPECT_NE(run.report.find("Die Fragenbank bleibt unverändert."), std::string::npos) << run.report;
    EXPECT_EQ(exchangetest::Snapshot(dir_), before);
  }
}

// A directory, a named pipe or a device is no file to import; an XML file
// given to the GIFT import is named as such, and a GIFT file given to the
// Moodle import is no XML.
TEST_F(Platform, WhatIsNoFileOfTheFormatIsNamedForWhatItIs) {
  NewInstallation();
  ASSERT_EQ(::mkdir(dir_.File("ordner").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo(dir_.File("rohr").c_str(), 0600), 0);
  dir_.Write("fragen.xml", "<?xml version=\"1.0\"?>\n<quiz>\n</quiz>\n");
  dir_.Write("fragen.gift", "Frage?{=a}\n");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"import", "ordner"}, "ordner ist ein Verzeichnis, keine Datei"},
      {{"moodle-import", "rohr"}, "rohr ist eine benannte Pipe (FIFO), keine Datei"},
      {{"import", "/dev/zero"}, "/dev/zero ist ein Gerät, keine Datei"},
      {{"import", "fehlt.gift"}, "fehlt.gift ist nicht lesbar"},
      {{"import", "fragen.xml"}, "Die Datei ist eine XML-Datei (Moodle XML), keine GIFT-Datei: sie liest \"austausch "
                                 "moodle-import\"."},
      {{"moodle-import", "fragen.gift"}, "Zeile 1: abgelehnt - kein gültiges XML"},
  };
  // (A snapshot of the directory would read the pipe: the bank is compared.)
  const auto bank = [this] { return dir_.Read("FRAGEN.DAX") + dir_.Read("HELP.DAX") + dir_.Read("THEMEN.DAX"); };
  const std::string before = bank();
  for (const auto& [args, said] : cases) {
    exchangetest::Run run = Austausch(args);
    EXPECT_EQ(run.status, 1) << args[1];
    EXPECT_NE(run.report.find(said), std::string::npos) << run.report;
    EXPECT_LE(exchangetest::Lines(run.report).size(), 3u) << run.report;
  }
  EXPECT_EQ(bank(), before);
  EXPECT_FALSE(dir_.Exists("FRAGEN.ALT"));
}

// ------------------------------------------------------ Moodle XML import

struct MoodleCase {
  const char* question;  // a <question> element
  const char* reported;  // what the report says of it
  int records;           // 1 when it comes into the bank
};

TEST_F(Platform, EachKindOfMoodleQuestionIsTakenOrSkippedWithItsLine) {
  const MoodleCase cases[] = {
      {R"(<question type="multichoice"><questiontext format="html"><text>Wahl?</text></questiontext>
<single>true</single><answer fraction="100"><text>a</text></answer><answer fraction="0"><text>b</text></answer></question>)",
       "2 Fragen übernommen", 1},
      {R"(<question type="multichoice"><questiontext format="html"><text>Mehrere?</text></questiontext>
<single>false</single><answer fraction="50"><text>a</text></answer><answer fraction="50"><text>b</text></answer></question>)",
       "Zeile 3: übersprungen - Mehrfachauswahl", 0},
      {R"(<question type="multichoice"><questiontext format="html"><text>Teil?</text></questiontext>
<answer fraction="100"><text>a</text></answer><answer fraction="33.3"><text>b</text></answer></question>)",
       "Zeile 3: übersprungen - Antworten mit Teilpunkten", 0},
      {R"(<question type="numerical"><questiontext format="html"><text>Etwa?</text></questiontext>
<answer fraction="100"><text>2.5</text><tolerance>0.5</tolerance></answer></question>)",
       "Zeile 3: übersprungen - Zahl mit Toleranz", 0},
      {R"(<question type="description"><questiontext format="html"><text>Nur Text</text></questiontext></question>)",
       "Zeile 3: übersprungen - Beschreibung", 0},
      {R"(<question type="essay"><questiontext format="html"><text>Erzähle</text></questiontext></question>)",
       "Zeile 3: übersprungen - Fragetyp \"essay\"", 0},
      {R"(<question type="shortanswer"><questiontext format="html"><text>Bild? <img src="@@PLUGINFILE@@/a.png"/></text>
<file name="a.png" path="/" encoding="base64">iVBORw0KGgo=</file></questiontext>
<answer fraction="100"><text>Haus</text></answer></question>)",
       "Zeile 3: Bild \"a.png\" nicht übernommen", 1},
      {R"(<question type="shortanswer"><questiontext format="html"><text>Lang?</text></questiontext>
<answer fraction="100"><text>xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx</text></answer></question>)",
       "Zeile 3: abgelehnt - Lösung mit 30 Zeichen", 0},
      {R"(<question type="shortanswer"><questiontext format="html"><text>Kaputt?</text></questiontext>
<answer fraction="100"><text>a</text></answer></questio>)",
       "Zeile 3: abgelehnt - kein gültiges XML", 0},
  };
  for (const MoodleCase& c : cases) {
    SCOPED_TRACE(c.question);
    NewInstallation();
    const std::string file = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n") + c.question +
                             "\n<question type=\"truefalse\"><questiontext format=\"html\"><text>Gut?</text>"
                             "</questiontext><answer fraction=\"100\"><text>false</text></answer></question>\n</quiz>\n";
    const auto before = exchangetest::Snapshot(dir_);
    exchangetest::Run run = Import("in.xml", file, "moodle-import");
    EXPECT_NE(run.report.find(c.reported), std::string::npos) << run.report;
    const bool refused = run.report.find("abgelehnt") != std::string::npos;
    EXPECT_EQ(run.status, refused ? 1 : 0) << run.report;
    dir_.Remove("in.xml");
    if (refused) {
      EXPECT_EQ(exchangetest::Snapshot(dir_), before);
      continue;
    }
    const auto records = exchangetest::Records(dir_);
    ASSERT_EQ(records.size(), static_cast<std::size_t>(c.records) + 1);
    EXPECT_EQ(FieldsOf(records.back()).choices, (std::vector<std::string>{"Richtig", "Falsch"}));
    EXPECT_EQ(FieldsOf(records.back()).solution, "2");
  }
}

// ------------------------------------------------------ bounded imports

// Runs austausch in dir with its data limited (heap and anonymous memory:
// what the program itself takes, not the libraries it maps) and says how
// much it held at its peak.  Python starts it, so that the peak is the
// program's and not that of this test process, which a fork would copy.
struct Limited {
  int status = -1;
  long peakKib = 0;
  std::string report;
};
Limited RunLimited(const TempDir& dir, const std::vector<std::string>& args, long bytes) {
  std::vector<std::string> command = {
      "/usr/bin/python3", "-c",
      "import os, resource, subprocess, sys\n"
      "limit = int(sys.argv[1])\n"
      "set = lambda: resource.setrlimit(resource.RLIMIT_DATA, (limit, limit))\n"
      "with open('report.txt', 'wb') as out:\n"
      "    status = subprocess.run(sys.argv[2:], preexec_fn=set, stdout=out, stderr=out).returncode\n"
      "print(status, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n",
      std::to_string(bytes), testsupport::BinDir() + "/austausch"};
  command.insert(command.end(), args.begin(), args.end());
  Limited r;
  EXPECT_EQ(viewertest::RunTool(command, dir.File("peak.txt")), 0);
  std::istringstream(dir.Read("peak.txt")) >> r.status >> r.peakKib;
  r.report = dir.Read("report.txt");
  dir.Remove("peak.txt");
  dir.Remove("report.txt");
  return r;
}

// A million questions: the import reads the file as it parses it, stops
// at the first question the bank cannot number, and holds no more than
// 64 MiB whatever the file; a million questions it skips are read to the
// end in the same memory, their report kept short.
TEST_F(Platform, AMillionQuestionsAreImportedInBoundedMemory) {
  constexpr long kLimit = 64l << 20;
  NewInstallation();
  {
    std::ofstream choices(dir_.File("million.gift"));
    std::ofstream descriptions(dir_.File("texte.gift"));
    for (int i = 0; i < 1000000; ++i) {
      choices << "Wie viel ist " << i << " + 1?{=" << i + 1 << " ~" << i << " ~" << i + 2 << "}\n\n";
      descriptions << "Ein Text ohne Antworten, Nummer " << i << ".\n\n";
    }
  }
  ASSERT_GT(fs::file_size(dir_.File("million.gift")), 30u << 20);
  const auto before = exchangetest::Snapshot(dir_);
  Limited full = RunLimited(dir_, {"import", "million.gift"}, kLimit);
  EXPECT_EQ(full.status, 1) << full.report;
  EXPECT_NE(full.report.find("Zeile 19999: abgelehnt - die Fragenbank hätte damit mehr als 9999 Fragen"),
            std::string::npos)
      << full.report.substr(0, 2000);
  EXPECT_LE(full.peakKib, 64 * 1024);
  Limited skipped = RunLimited(dir_, {"import", "texte.gift"}, kLimit);
  EXPECT_EQ(skipped.status, 1) << skipped.report.substr(0, 2000);
  EXPECT_NE(skipped.report.find("... und 999800 weitere Meldungen, hier nicht einzeln aufgeführt"), std::string::npos)
      << skipped.report.substr(0, 2000);
  EXPECT_LT(skipped.report.size(), 64u * 1024);
  EXPECT_NE(skipped.report.find("Keine Frage zu übernehmen."), std::string::npos);
  EXPECT_LE(skipped.peakKib, 64 * 1024);
  EXPECT_EQ(exchangetest::Snapshot(dir_), before);
  // 9 999 questions are what the bank can hold: they come in, under the same limit.
  {
    std::ofstream most(dir_.File("voll.gift"));
    for (int i = 0; i < 9999; ++i) most << "Wie viel ist " << i << " + 1?{=" << i + 1 << " ~" << i << "}\n\n";
  }
  Limited most = RunLimited(dir_, {"import", "voll.gift"}, kLimit);
  EXPECT_EQ(most.status, 0) << most.report.substr(0, 2000);
  EXPECT_EQ(fs::file_size(dir_.File("FRAGEN.DAX")), 9999u * bank::kQuestionRecordSize);
  EXPECT_LE(most.peakKib, 64 * 1024);
}

// ----------------------------------------------------------------- exports

// A picture goes only where the text names its file; beside an embedded
// picture the trainer's key instruction is left out; the short answers'
// case follows the installation's setting.
TEST_F(Platform, ExportsSayOnlyWhatIsTrue) {
  exchangetest::CopyDemoBank(dir_);
  std::vector<bank::BankRecord> records = {
      Record({"Die Fläche eines Dreiecks mit g und h?"_cp}, "1", "10", "1", "g*h/2", "", {}),
      Record({"Wie lang ist c?", "(Zeichnung: Taste F3, Bild DREIECK)"}, "1", "5", "1", "10", "", {}),
      Record({"Siehe DREIECK.PCX: wie lang ist a?"}, "1", "5", "1", "8", "", {}),
      Record({"Ein Bilddreieck ohne Bild"}, "1", "5", "1", "Text", "", {}),
  };
  exchangetest::WriteBank(dir_, records, "4   1    Bilder\r\n");
  exchangetest::Run moodle = Austausch({"moodle", "b.xml"});
  ASSERT_EQ(moodle.status, 0) << moodle.report;
  const ReadFile read = ReadMoodle(dir_, "B.XML");
  ASSERT_EQ(read.questions.size(), 4u);
  EXPECT_TRUE(read.questions[0].files.empty());
  EXPECT_EQ(read.questions[1].files, std::vector<std::string>{"DREIECK.png"});
  EXPECT_EQ(read.questions[2].files, std::vector<std::string>{"DREIECK.png"});
  EXPECT_TRUE(read.questions[3].files.empty());
  EXPECT_EQ(read.questions[1].stem, "Wie lang ist c?");
  EXPECT_NE(moodle.report.find("Frage 2: Bild DREIECK eingebettet"), std::string::npos) << moodle.report;
  EXPECT_NE(moodle.report.find("Frage 3: Bild DREIECK eingebettet"), std::string::npos) << moodle.report;
  EXPECT_EQ(moodle.report.find("Frage 1: Bild"), std::string::npos) << moodle.report;
  EXPECT_EQ(read.questions[0].usecase, "1");
  exchangetest::Run gift = Austausch({"gift", "b.gift"});
  EXPECT_NE(gift.report.find("Frage 2: Bild DREIECK.PCX nur im Kommentar genannt"), std::string::npos) << gift.report;
  EXPECT_NE(dir_.Read("B.GIFT").find("Taste F3, Bild DREIECK)"), std::string::npos);
  dir_.Write("SAPIENTRON.INI", "antworten_gross_klein = egal\n");
  services::ReloadSettings();
  ASSERT_EQ(Austausch({"moodle", "b.xml"}).status, 0);
  EXPECT_EQ(ReadMoodle(dir_, "B.XML").questions[0].usecase, "0");
  dir_.Remove("SAPIENTRON.INI");
  services::ReloadSettings();
}

}  // namespace

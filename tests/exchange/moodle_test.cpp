// Moodle XML of the demo bank, checked by outside programs: xmllint for
// well-formedness and the elements each question type needs, ImageMagick
// for the embedded pictures against what the viewer shows.
#include <gtest/gtest.h>

#include <numeric>

#include "bank/numbers.h"
#include "exchange_testing.h"
#include "viewer_testing.h"

namespace {

using exchangetest::Austausch;
using viewertest::RunTool;

class Moodle : public testsupport::InProgramDir {
 protected:
  void SetUp() override {
    InProgramDir::SetUp();
    exchangetest::CopyDemoBank(dir_);
  }
  // xmllint's answer to an XPath expression over BANK.XML.
  std::string XPath(const std::string& expression) {
    const int status =
        RunTool({"/usr/bin/xmllint", "--xpath", expression, dir_.File("BANK.XML")}, dir_.File("xpath.out"));
    EXPECT_EQ(status, 0) << expression;
    std::string out = dir_.Read("xpath.out");
    // Numbers come with a line end.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};

TEST_F(Moodle, DemoBankIsWellFormedAndEveryQuestionHasTheElementsOfItsType) {
  exchangetest::Run run = Austausch({"moodle", "bank.xml"});
  ASSERT_EQ(run.status, 0) << run.report;
  ASSERT_EQ(RunTool({"/usr/bin/xmllint", "--noout", dir_.File("BANK.XML")}, dir_.File("lint.out")), 0)
      << dir_.Read("lint.out");

  // What the bank holds, counted without the exporter: a one-digit answer
  // is a choice, a solution that is a number a numerical question.
  int choices = 0, numbers = 0, texts = 0, points = 0;
  for (const bank::BankRecord& r : exchangetest::Records(dir_)) {
    const bank::PreparedQuestion p = bank::PrepareQuestion(r.question);
    points += p.points;
    if (p.answerLength <= 1)
      ++choices;
    else if (p.solution.find_first_not_of("0123456789.") == std::string::npos)
      ++numbers;
    else
      ++texts;
  }
  const struct {
    std::string expression;
    int expected;
  } checks[] = {
      {"count(/quiz)", 1},
      {"count(/quiz/question[@type='category'][category/text])", 4},
      {"count(/quiz/question[@type='multichoice'])", choices},
      {"count(/quiz/question[@type='numerical'])", numbers},
      {"count(/quiz/question[@type='shortanswer'])", texts},
      {"count(/quiz/question)", 4 + choices + numbers + texts},
      // Every question: a name, a text with its format, general feedback,
      // the default mark, penalty and hidden.
      {"count(/quiz/question[@type!='category'][not(name/text) or not(questiontext[@format='html']/text) or "
       "not(generalfeedback[@format]/text) or not(defaultgrade) or not(penalty) or not(hidden)])",
       0},
      {"count(/quiz/question[@type='multichoice'][not(single='true') or not(shuffleanswers='false') or "
       "not(answernumbering) or not(correctfeedback/text) or not(partiallycorrectfeedback/text) or "
       "not(incorrectfeedback/text) or count(answer) < 2 or count(answer[@fraction='100']) != 1 or "
       "answer[not(@fraction) or not(text) or not(feedback/text)]])",
       0},
      {"count(/quiz/question[@type='numerical'][count(answer) != 1 or not(answer[@fraction='100']/text) or "
       "not(answer/tolerance='0') or not(answer/feedback/text)])",
       0},
      {"count(/quiz/question[@type='shortanswer'][not(usecase) or count(answer) != 1 or "
       "not(answer[@fraction='100']/text) or not(answer/feedback/text)])",
       0},
      {"sum(/quiz/question/defaultgrade)", points},
  };
  for (const auto& c : checks) EXPECT_EQ(XPath(c.expression), std::to_string(c.expected)) << c.expression;
  // Question 1 of the demo: the right one of its four choices, question 2
  // the number 12,5 with its point.
  EXPECT_EQ(XPath("string(/quiz/question[starts-with(name/text, '0001 ')]/answer[@fraction='100']/text)"), "0,12 A");
  EXPECT_EQ(XPath("string(/quiz/question[starts-with(name/text, '0002 ')]/answer/text)"), "12.5");
  EXPECT_EQ(XPath("string(/quiz/question[starts-with(name/text, '0002 ')]/defaultgrade)"), "2");
}

TEST_F(Moodle, EmbeddedPicturesAreWhatTheViewerShows) {
  exchangetest::Run run = Austausch({"moodle", "bank.xml"});
  ASSERT_EQ(run.status, 0) << run.report;
  // A 16-colour picture of 640 x 480, one of 640 x 350 and a 256-colour one.
  for (const std::string name : {"OHMKREIS", "DREIECK", "KOMPASS"}) {
    const std::string file = name + ".png";
    // Each question that names the picture carries it and shows it.
    EXPECT_EQ(XPath("count(/quiz/question/questiontext[file/@name='" + file + "'][not(contains(text, '@@PLUGINFILE@@/" +
                    file + "'))])"),
              "0")
        << name;
    EXPECT_NE(XPath("count(/quiz/question/questiontext[file/@name='" + file + "'])"), "0") << name;
    dir_.Write("png.b64", XPath("string(/quiz/question/questiontext/file[@name='" + file + "'])"));
    ASSERT_EQ(RunTool({"/usr/bin/base64", "-d", dir_.File("png.b64")}, dir_.File("p.png")), 0) << name;
    ASSERT_EQ(RunTool({"/usr/bin/convert", dir_.File("p.png"), "-depth", "8", "ppm:-"}, dir_.File("p.ppm")), 0) << name;
    auto theirs = viewertest::ParsePpm(dir_.Read("p.ppm"));
    ASSERT_TRUE(theirs.has_value()) << name;
    viewertest::ViewerRun viewer = viewertest::RunViewer(dir_, {name}, "Enter\n");
    ASSERT_TRUE(viewer.picture.has_value()) << name << viewer.errorOutput;
    ASSERT_EQ(theirs->width, viewer.picture->width) << name;
    ASSERT_EQ(theirs->height, viewer.picture->height) << name;
    const auto diff = viewertest::Compare(*theirs, *viewer.picture, theirs->width, theirs->height);
    EXPECT_EQ(diff.count, 0) << name << ": " << diff.first;
  }
}

TEST_F(Moodle, TheToleranceComesFromTheOptionOrTheSetting) {
  const struct {
    std::vector<std::string> args;
    std::string settings, tolerance, gift;
  } cases[] = {
      {{"--toleranz=0,5"}, "", "0.5", "#12.5:0.5"},
      {{}, "exchange_tolerance = 0.25\n", "0.25", "#12.5:0.25"},
      {{"--toleranz=0"}, "exchange_tolerance = 1\n", "0", "#12.5\n"},
  };
  for (const auto& c : cases) {
    dir_.Write("SAPIENTRON.INI", c.settings);
    std::vector<std::string> moodle{"moodle", "bank.xml", "--ueberschreiben"},
        gift{"gift", "bank.gift", "--ueberschreiben"};
    moodle.insert(moodle.end(), c.args.begin(), c.args.end());
    gift.insert(gift.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(Austausch(moodle).status, 0);
    ASSERT_EQ(Austausch(gift).status, 0);
    EXPECT_EQ(XPath("count(/quiz/question[@type='numerical'][answer/tolerance!='" + c.tolerance + "'])"), "0")
        << c.settings;
    EXPECT_NE(dir_.Read("BANK.GIFT").find(c.gift), std::string::npos) << c.settings;
  }
  exchangetest::Run wrong = Austausch({"moodle", "bank.xml", "--ueberschreiben", "--toleranz=-1"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.report.find("keine Zahl ab 0"), std::string::npos) << wrong.report;
}

}  // namespace

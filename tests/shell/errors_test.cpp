/*
 * Feeds error numbers and thrown exceptions to the error handler and checks how control leaves it:
 * by plain return, by a SessionRestart or by a ProgramExit. Each case scripts its keys, sets the
 * trainer or session state it depends on, and then makes the call through Run, which turns the
 * exception into an Outcome. The screen is judged from snapshots taken while a message is up and,
 * in most cases, again from what remains afterwards. The first tests call HandleError directly;
 * the last one goes through WithErrorHandler, so the step from exception to error number is
 * covered too.
 */
#include "services/errors.h"
#include "services/strings.h"
#include "shell_fixture.h"
#include "trainer/quiz/session_state.h"
#include "trainer/shell/control.h"
#include "trainer/shell/errors.h"

namespace {

using trainer::Session;
using trainer::Trainer;

// Running out of scripted keys is kept apart from an ordinary end, so a handler that waits for one
// key too many cannot pass as kEnded.
enum class Outcome { kReturned, kRestart, kEnded, kKeysRanOut };

class ErrorHandler : public shelltest::ShellTest {
 protected:
  template <class F>
  Outcome Run(F&& f) {
    try {
      f();
      return Outcome::kReturned;
    } catch (const trainer::SessionRestart&) {
      return Outcome::kRestart;
    } catch (const console::ProgramExit& e) {
      // Written only on a ProgramExit; after a return or a restart it still holds the value of an
      // earlier run, or -1.
      exitStatus_ = e.status;
      return e.status == console::kExitKeysExhausted ? Outcome::kKeysRanOut : Outcome::kEnded;
    }
  }
  int exitStatus_ = -1;
};

// The black end screen: "FEHLER: " and, from column 15, the context.
void ExpectEndScreen(double context) {
  const std::string number = services::RealText(context);
  EXPECT_EQ(console::ReadScreenText(1, 1, 14), "FEHLER:       ");
  EXPECT_EQ(console::ReadScreenText(1, 15, static_cast<int>(number.size())), number);
  for (int r = 2; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      // ASSERT leaves at the first wrong cell instead of reporting up to 24 * 80 = 1920 of them.
      // It leaves only this helper; the calling test goes on.
      ASSERT_EQ(console::ScreenCharAt(r, c), 219) << r << "," << c;  // full block
      ASSERT_EQ(console::ScreenAttrAt(r, c), 0) << r << "," << c;
    }
}

TEST_F(ErrorHandler, MissingPrinterFileAtStartUp) {
  Keys("");
  // Context 1 is the case that gets repaired: the missing file is created with a default line, the
  // context goes back to 0 and the caller continues. Contexts 0 and 2 in the next test end the
  // program instead.
  Trainer().errorContext = 1;
  EXPECT_EQ(Run([] { trainer::HandleError(services::kFileNotFound); }), Outcome::kReturned);
  EXPECT_EQ(dir_.Read("PRINTER.DAX"), "M\r\n");
  EXPECT_EQ(Trainer().errorContext, 0);
}

TEST_F(ErrorHandler, OtherMissingFilesEndTheProgram) {
  for (double context : {0.0, 2.0}) {
    SCOPED_TRACE(context);
    Keys("snapshot\nSpace");
    // The clock is started here so that finding it stopped afterwards proves that the handler did
    // it.
    console::SetClock(1, 72, 31, true);
    Trainer().errorContext = context;
    EXPECT_EQ(Run([] { trainer::HandleError(services::kFileNotFound); }), Outcome::kEnded);
    EXPECT_EQ(exitStatus_, console::kExitRefused);
    EXPECT_TRUE(AllKeysUsed());
    EXPECT_FALSE(console::ClockRunning());
    auto box = Snapshots().at(0);
    EXPECT_EQ(box.Text(9, 13, 1), "┌");
    EXPECT_EQ(box.Text(12, 73, 1), "┘");
    // The frame stands in columns 13 and 73, which leaves columns 14 to 72, 59 characters, for
    // each text line.
    EXPECT_EQ(box.Text(10, 14, 59), " ACHTUNG! ES SIND NICHT ALLE BENÖTIGTEN DATEIEN VORHANDEN. ");
    EXPECT_EQ(box.Text(11, 14, 59), " PROGRAMM WIRD ABGEBROCHEN !!!                             ");
    EXPECT_EQ(box.Attr(10, 14), 79);
    EXPECT_EQ(box.Attr(9, 13), 79);
    ExpectEndScreen(context);
    EXPECT_FALSE(dir_.Exists("PRINTER.DAX"));
  }
}

TEST_F(ErrorHandler, MemoryEndsTheProgramAfterTwoKeys) {
  for (int number : {services::kOutOfMemory, services::kOutOfStringSpace}) {
    SCOPED_TRACE(number);
    // One snapshot before each Space, so shot 0 holds the first message and shot 1 the second.
    Keys("snapshot\nSpace\nsnapshot\nSpace");
    Trainer().errorContext = 0;
    EXPECT_EQ(Run([&] { trainer::HandleError(number); }), Outcome::kEnded);
    EXPECT_TRUE(AllKeysUsed());
    auto shots = Snapshots();
    ASSERT_EQ(shots.size(), 2u);
    // The message box at row 5, 40 wide, in the warning colours.
    EXPECT_EQ(shots[0].Text(5, 18, 1), "╔");
    EXPECT_EQ(shots[0].Attr(5, 18), 79);
    EXPECT_EQ(shots[0].Text(6, 20, 40), "ACHTUNG! Der Hauptspeicher reicht nicht ");
    EXPECT_TRUE(shots[0].Contains("speicherreseidenten Programme."));
    EXPECT_EQ(shots[1].Text(11, 20, 32), " PROGRAMM WIRD ABGEBROCHEN !!!  ");
    EXPECT_EQ(shots[1].Attr(11, 20), 79);
    EXPECT_FALSE(shots[1].Contains("Hauptspeicher"));
    ExpectEndScreen(0);
    EXPECT_EQ(console::Config().boxAttr, 112);
  }
}

TEST_F(ErrorHandler, OtherErrorsRestartTheSessionAtQuestionOne) {
  struct Case {
    int number;
    bool keywordBox;
  };
  const Case cases[] = {{services::kBadRecordNumber, true}, {services::kInputPastEnd, false}, {services::kDiskFull, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    Keys("snapshot\nSpace");
    const console::ScreenImage before = console::Screen();
    Session().questionList = {7, 999, 3};
    // The index counts from 1, so 2 points at the 999. That entry alone becomes 1, and the index
    // then goes back to the start of the list.
    Session().currentIndex = 2;
    EXPECT_EQ(Run([&] { trainer::HandleError(c.number); }), Outcome::kRestart);
    EXPECT_TRUE(AllKeysUsed());
    EXPECT_EQ(Session().currentIndex, 1);
    // The failing entry becomes question 1, so that it cannot fail again.
    EXPECT_EQ(Session().questionList, (std::vector<double>{7, 1, 3}));
    EXPECT_EQ(console::Screen(), before);
    auto s = Snapshots().at(0);
    if (c.keywordBox) {
      EXPECT_EQ(s.Text(3, 18, 1), "╔");
      EXPECT_EQ(s.Text(4, 20, 40), "FEHLER! Es wurde ein Stichwort ohne     ");
      EXPECT_TRUE(s.Contains("gültige Parameter aufgerufen."));
      EXPECT_EQ(s.Attr(4, 20), 79);
    } else {
      EXPECT_FALSE(s.Contains("╔"));  // no box: the screen holds only the pattern
      EXPECT_FALSE(s.Contains("FEHLER"));
    }
  }
}

TEST_F(ErrorHandler, FailuresOfTheProgramReachTheHandler) {
  // A file error carries its number; exhausted memory is 7; a text or list
  // that outgrows its limit is 14.
  Keys("Space\nSpace");
  EXPECT_EQ(Run([] { trainer::WithErrorHandler([] { throw std::bad_alloc(); }); }), Outcome::kEnded);
  Keys("snapshot\nSpace\nSpace");
  // Asking for more than max_size makes the library throw std::length_error without trying to
  // reserve the memory.
  EXPECT_EQ(Run([] { trainer::WithErrorHandler([] { std::string s; s.resize(s.max_size() + 1); }); }),
            Outcome::kEnded);
  EXPECT_TRUE(Snapshots().at(0).Contains("Hauptspeicher"));
  Keys("Space");
  Session().questionList = {5};
  Session().currentIndex = 1;
  EXPECT_EQ(Run([] { trainer::WithErrorHandler([] { throw services::FileError{services::kBadRecordNumber}; }); }),
            Outcome::kRestart);
  EXPECT_EQ(Session().questionList, (std::vector<double>{1}));
  Keys("Space");
  EXPECT_EQ(Run([] { trainer::WithErrorHandler([] { throw services::FileError{services::kFileNotFound}; }); }),
            Outcome::kEnded);
  Keys("");
  EXPECT_EQ(Run([] { trainer::WithErrorHandler([] {}); }), Outcome::kReturned);
}

}  // namespace

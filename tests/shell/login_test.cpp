/*
 * Plays scripted keys into the login dialog and checks the resulting login state, the user file
 * and the message screens. Most tests go through RunLogin, which also demands that every key is
 * used and the screen is restored, so a question too many or too few fails the test. The user file
 * is scrambled on disk and is compared in plain form through UserFilePlain. Two tests replace the
 * simple run to bring in rivals: one backend that writes a competing line at the critical key, and
 * a set of forked processes that register together. The last tests cover the two access checks
 * that rely on the login state left in Trainer.
 */
#include <sys/wait.h>
#include <unistd.h>

#include "shell_fixture.h"
#include "trainer/shell/control.h"
#include "trainer/shell/login.h"

namespace {

using shelltest::Returns;
using trainer::Trainer;

class Login : public shelltest::ShellTest {
 protected:
  // Runs the login dialog; the screen under it must come back unchanged.
  void RunLogin(const std::string& keys) {
    Keys(keys);
    const console::ScreenImage before = console::Screen();
    // A failed ASSERT returns from this helper only, so the calling test still runs its own checks
    // afterwards.
    ASSERT_TRUE(Returns(trainer::LoginDialog)) << "the keys ran out inside the dialog";
    EXPECT_TRUE(AllKeysUsed());
    EXPECT_EQ(console::Screen(), before);
  }
};

TEST_F(Login, RegistersANewUser) {
  // The name is typed in small letters with a blank and is stored joined, with each part
  // capitalised. The final J has no Enter after it, because the registration question takes a
  // single key.
  RunLogin("text hans müller\nEnter\ntext geheim\nEnter\nsnapshot\ntext J");
  EXPECT_EQ(Trainer().currentUser, "HansMüller"_cp);
  EXPECT_EQ(Trainer().currentPassword, "geheim");
  EXPECT_EQ(Trainer().loginState, trainer::kLoggedIn);
  // The name fills a field of 14 characters: HansMüller has 10 letters and gets 4 blanks, then the
  // password follows directly.
  EXPECT_EQ(UserFilePlain(), "HansMüller    geheim\r\n"_cp);
  // The registration question.
  auto shots = Snapshots();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].Text(18, 17, 49), "         BENUTZER IST NICHT EINGETRAGEN !        ");
  EXPECT_EQ(shots[0].Attr(18, 17), 47);
  EXPECT_EQ(shots[0].Text(15, 14, 53), " SOLLEN DER NAME UND DAS PAßWORT EINGETRAGEN WERDEN ?");
  // 207 is 79 + 128: bright white on red with the top bit of the attribute set, which text mode
  // uses for blinking.
  EXPECT_EQ(shots[0].Attr(15, 14), 207);
  EXPECT_EQ(shots[0].Text(15, 67, 5), " J/N ");
  EXPECT_EQ(shots[0].Attr(15, 67), 79);
  // The file on disk is scrambled, never plain.
  EXPECT_EQ(dir_.Read("USERSN.DAX").find("geheim"), std::string::npos);
}

TEST_F(Login, DialogScreens) {
  RunLogin("text eva\nsnapshot\nEnter\ntext ab\nsnapshot\nEnter\ntext n");
  auto shots = Snapshots();
  ASSERT_EQ(shots.size(), 2u);
  // The name box on rows 3..5, the name typed at (4, 38) in attribute 31.
  EXPECT_EQ(shots[0].Text(3, 30, 21), "╔═══════════════════╗");
  EXPECT_EQ(shots[0].Text(4, 30, 21), "║ Name: eva         ║");
  // Columns 38 and 48 are the two ends of the input field, 11 positions wide, which is also the
  // length of the longest name tested below.
  EXPECT_EQ(shots[0].Attr(4, 38), 31);
  EXPECT_EQ(shots[0].Attr(4, 48), 31);
  // The password box below it with the hidden field and a star per key.
  EXPECT_EQ(shots[1].Text(4, 30, 21), "║ Name: eva         ║");
  EXPECT_EQ(shots[1].Text(7, 30, 21), "╔═══════════════════╗");
  // The box drops the text's leading blank; the hidden field starts at 41.
  EXPECT_EQ(shots[1].Text(8, 30, 21), "║ Paßwort: **██████ ║");
  EXPECT_EQ(shots[1].Attr(8, 41), 7);
  // Two keys were typed, so column 43 is the first unused position. Its block has attribute 0,
  // black on black, while the stars before it are visible in attribute 7.
  EXPECT_EQ(shots[1].Attr(8, 43), 0);
}

TEST_F(Login, RegistrationAnsweredNo) {
  for (const char* no : {"text n", "text N"}) {
    // The x is neither yes nor no and has to be ignored. If it counted as an answer, the n after
    // it would stay unread and RunLogin would fail.
    RunLogin(std::string("text eva\nEnter\ntext pw\nEnter\ntext x\n") + no);
    EXPECT_EQ(Trainer().loginState, trainer::kNotLoggedIn);
    EXPECT_FALSE(dir_.Exists("USERSN.DAX"));
  }
  // With a user file, Esc answers no as well.
  WriteUserFile("Anna          a1\r\n");
  RunLogin("text eva\nEnter\ntext pw\nEnter\nEsc");
  EXPECT_EQ(Trainer().loginState, trainer::kNotLoggedIn);
  EXPECT_EQ(UserFilePlain(), "Anna          a1\r\n");
}

TEST_F(Login, KnownUsers) {
  const std::string users = "Anna          a1\r\nHansMüller    geheim\r\nAbcdefghijk   x\r\n"_cp;
  struct Case {
    const char* keys;
    int state;
    bool message;
  };
  // The successful rows script no J or N, so a registration question for a known user would run
  // out of keys. The last row types only the beginning of the right password, which must not be
  // enough. Its message is dismissed with q, the other one with Space.
  const Case cases[] = {
      {"text anna\nEnter\ntext a1\nEnter", trainer::kLoggedIn, false},
      {"text hans müller\nEnter\ntext geheim\nEnter", trainer::kLoggedIn, false},
      {"text abcdefghijk\nEnter\ntext x\nEnter", trainer::kLoggedIn, false},
      {"text Anna\nEnter\ntext a2\nEnter\nsnapshot\nSpace", trainer::kNotLoggedIn, true},
      {"text anna\nEnter\ntext a\nEnter\nsnapshot\ntext q", trainer::kNotLoggedIn, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Written anew for each case, so that a line wrongly appended by one case cannot influence the
    // next.
    WriteUserFile(users);
    RunLogin(c.keys);
    EXPECT_EQ(Trainer().loginState, c.state);
    EXPECT_EQ(UserFilePlain(), users);  // nothing appended
    auto shots = Snapshots();
    if (c.message) {
      ASSERT_EQ(shots.size(), 1u);
      EXPECT_EQ(shots[0].Text(18, 17, 49), "  FALSCHES ODER BEREITS VORHANDENES PAßWORT !!!  ");
      EXPECT_EQ(shots[0].Attr(18, 17), 207);
      EXPECT_NE(Trainer().currentUser, "");  // the name stays
    }
  }
}

// A name that differs from a registered one only in case is that learner:
// no second registration (the two would share one personal error file),
// the password decides, and the registered spelling is used.
TEST_F(Login, NamesDifferingInCaseAreOneLearner) {
  const std::string users = "Hans          h1\r\nJürgen        j1\r\n"_cp;
  struct Case {
    const char* keys;
    int state;
    const char* user;
  };
  // The Ü row shows that ignoring case also covers letters outside ASCII. In the last row the
  // password is wrong, so the name stays as it was typed; the registered spelling is taken over
  // only by a successful login.
  const Case cases[] = {
      {"text HANS\nEnter\ntext h1\nEnter", trainer::kLoggedIn, "Hans"},
      {"text hANs\nEnter\ntext h1\nEnter", trainer::kLoggedIn, "Hans"},
      {"text JÜRGEN\nEnter\ntext j1\nEnter", trainer::kLoggedIn, "Jürgen"},
      {"text HANS\nEnter\ntext other\nEnter\nSpace", trainer::kNotLoggedIn, "HANS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    WriteUserFile(users);
    RunLogin(c.keys);
    EXPECT_EQ(Trainer().loginState, c.state);
    EXPECT_EQ(Trainer().currentUser, services::Utf8ToCp437(c.user));
    EXPECT_EQ(UserFilePlain(), users);  // never registered a second time
  }
}

TEST_F(Login, ShortestPasswordAndLongestName) {
  // Eleven letters still leave 3 blanks before the password in the 14-character field. The second
  // run reads this line back and must split it correctly, since it has no key for a registration
  // question.
  RunLogin("text abcdefghijk\nEnter\ntext 7\nEnter\ntext j");
  EXPECT_EQ(UserFilePlain(), "Abcdefghijk   7\r\n");
  RunLogin("text abcdefghijk\nEnter\ntext 7\nEnter");
  EXPECT_EQ(Trainer().loginState, trainer::kLoggedIn);
}

TEST_F(Login, PasswordKeys) {
  struct Case {
    const char* keys;
    const char* password;
  };
  // Backspace in an empty field must do nothing, both at the start and after the last character is
  // gone. Blanks inside a password are dropped, so "a b" is stored as "ab".
  const Case cases[] = {
      {"Backspace\ntext ab\nEnter", "ab"},
      {"text abc\nBackspace\nEnter", "ab"},
      {"text abc\nBackspace\nBackspace\nBackspace\nBackspace\ntext z\nEnter", "z"},
      {"Enter\ntext  \nEnter\ntext q\nEnter", "q"},  // nothing or only blanks: Enter is ignored
      {"text a b\nEnter", "ab"},
      // The eighth position completes the password; the ninth key goes to
      // the registration question, which ignores it.
      {"text 123456789", "12345678"},
      // Eight blanks are no password: the field starts again.
      {"text         \ntext k\nEnter", "k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Without this, Eva would be a known user from the second case on, and the registration
    // question that the final j answers would not appear.
    dir_.Remove("USERSN.DAX");
    RunLogin(std::string("text eva\nEnter\n") + c.keys + "\ntext j");
    EXPECT_EQ(Trainer().currentPassword, c.password);
    EXPECT_EQ(UserFilePlain(), "Eva           " + std::string(c.password) + "\r\n");
  }
}

TEST_F(Login, EscInThePasswordGoesBackToTheName) {
  // After Esc the name box still holds the capitalised name, and Enter alone accepts it. The xy
  // typed before Esc must be gone: the stored password is pw, not xypw.
  RunLogin("text anna\nEnter\ntext xy\nEsc\nsnapshot\nEnter\ntext pw\nEnter\ntext j");
  auto shots = Snapshots();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].Text(4, 38, 11), "Anna       ");
  EXPECT_FALSE(shots[0].Contains("Paßwort"));
  EXPECT_EQ(UserFilePlain(), "Anna          pw\r\n");
}

TEST_F(Login, EscOnTheNameLeavesTheDialog) {
  RunLogin("text anna\nEsc");
  EXPECT_EQ(Trainer().currentUser, "");
  EXPECT_EQ(Trainer().loginState, trainer::kNotLoggedIn);
  // An empty name is not taken.
  RunLogin("Enter\nEnter\nEsc");
  EXPECT_EQ(Trainer().loginState, trainer::kNotLoggedIn);
}

TEST_F(Login, OverviewUser) {
  struct Case {
    const char* keys;
    int state;
  };
  const Case cases[] = {
      {"text @@SA\nEnter\ntext %%QJ\nEnter", trainer::kLoggedIn},
      {"text @@SA\nEnter\ntext %%qj\nEnter", trainer::kNotLoggedIn},
      {"text @@SA\nEnter\ntext x\nEnter", trainer::kNotLoggedIn},
  };
  // This user has to be recognised without a line in the user file, so each case runs with a file
  // that lacks the name and with no file at all.
  for (bool withFile : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.keys);
      dir_.Remove("USERSN.DAX");
      if (withFile) WriteUserFile("Anna          a1\r\n");
      const std::string before = dir_.Exists("USERSN.DAX") ? dir_.Read("USERSN.DAX") : "";
      RunLogin(c.keys);  // no registration question: its keys would be missing
      EXPECT_EQ(Trainer().loginState, c.state);
      EXPECT_EQ(dir_.Exists("USERSN.DAX"), withFile);
      if (withFile) {
        EXPECT_EQ(dir_.Read("USERSN.DAX"), before);
      }
    }
  }
  // The overview password is a setting.
  dir_.Write("SAPIENTRON.INI", "overview_password=Geheim9\n");
  // The settings are read again so that the new password is in force before the dialog starts.
  services::ReloadSettings();
  RunLogin("text @@SA\nEnter\ntext Geheim9\nEnter");
  EXPECT_EQ(Trainer().loginState, trainer::kLoggedIn);
}

TEST_F(Login, NamesThatCouldNameAFileElsewhereAreRefused) {
  // Path separators, a parent directory, wildcards and quotes: each would give a name a meaning
  // beyond a plain file name.
  const char* names[] = {"../x", "a/b", "..", "x\\y", "a*", "b?", "\"a b\""};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    dir_.Remove("USERSN.DAX");
    // Space dismisses the message. The bob typed after Alt+C must then be registered as Bob alone,
    // with nothing left of the refused name.
    RunLogin(std::string("text ") + name + "\nEnter\nsnapshot\nSpace\nAlt+C\ntext bob\nEnter\ntext pw\nEnter\ntext j");
    auto shots = Snapshots();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_TRUE(shots[0].Contains("NAME NICHT ZULÄSSIG")) << shots[0].Row(18);
    EXPECT_EQ(shots[0].Attr(18, 17), 207);
    EXPECT_FALSE(shots[0].Contains("Paßwort"));
    EXPECT_EQ(Trainer().currentUser, "Bob");
    EXPECT_EQ(UserFilePlain(), "Bob           pw\r\n");
  }
  // A single dot within a name is accepted although ".." is refused, and the @@ of the overview
  // user has to pass as well.
  for (const char* ok : {"HansMüller", "@@SA", "O'Neill", "Anna-Lena", "a.b"}) EXPECT_TRUE(trainer::SafeUserName(services::Utf8ToCp437(ok))) << ok;
  for (const char* bad : names) EXPECT_FALSE(trainer::SafeUserName(bad)) << bad;
}

// A backend whose answer J comes only after another learner has registered
// the same name with another password.
class RacingBackend : public console::ScriptedBackend {
 public:
  using ScriptedBackend::ScriptedBackend;
  bool ReadKey(int timeoutMs, console::KeyEvent& event) override {
    bool got = ScriptedBackend::ReadKey(timeoutMs, event);
    // The rival's line is written after the key was read but before the dialog receives it. The
    // dialog has therefore already found the name free, and the rival's line still comes first in
    // the file. No other key in the script is a j, so this happens once.
    if (got && event.keyString == "j")
      services::AppendScrambledLine("USERSN.DAX", "Eva           zuerst", services::GetSettings().scrambleKey);
    return got;
  }
};

TEST_F(Login, SameNameRegisteredElsewhereFirst) {
  for (bool withFile : {false, true}) {
    SCOPED_TRACE(withFile);
    dir_.Remove("USERSN.DAX");
    if (withFile) WriteUserFile("Anna          a1\r\n");
    auto parsed = console::ParseKeyScript("text eva\nEnter\ntext spaeter\nEnter\ntext j\nsnapshot\nSpace");
    auto backend = std::make_unique<RacingBackend>(parsed.steps, 1.8e9);
    // Ownership moves to the console on the next line. This pointer is kept to fetch the snapshots
    // and is valid only while that backend stays installed.
    auto* raw = backend.get();
    console::Install(std::move(backend));
    toolkit::ResetMsgbox();
    ASSERT_TRUE(Returns(trainer::LoginDialog));
    EXPECT_EQ(Trainer().loginState, trainer::kNotLoggedIn);
    std::string all;
    for (auto& s : raw->Snapshots()) all += s;
    auto shots = testsupport::ParseScreenFile(all);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_TRUE(shots[0].Contains("FALSCHES ODER BEREITS VORHANDENES PAßWORT"));
    // Both lines are kept; the first one decides later logins.
    EXPECT_EQ(UserFilePlain(), std::string(withFile ? "Anna          a1\r\n" : "") +
                                   "Eva           zuerst\r\nEva           spaeter\r\n");
  }
}

TEST_F(Login, LearnersRegisteringAtTheSameMomentAllGetIn) {
  constexpr int kLearners = 8;
  // The pipe serves as a starting gate. Each child blocks in read until no write end is open any
  // more, which happens when the parent closes its own. Every child must close its inherited write
  // end first, or it would keep the pipe open and wait for itself.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kLearners; ++i) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      char c;
      // End of file gives 0 and is the starting signal; any other result means the gate did not
      // work and is reported as status 9.
      if (::read(go[0], &c, 1) != 0) ::_exit(9);  // wait until all are ready
      Keys("text user" + std::string(1, static_cast<char>('a' + i)) + "\nEnter\ntext pw" + std::to_string(i) +
           "\nEnter\ntext j");
      // The child leaves through _exit, so neither destructors nor the test framework's clean-up
      // run in the copy, where they could touch the directory shared with the parent and the other
      // children.
      bool ok = Returns(trainer::LoginDialog) && Trainer().loginState == trainer::kLoggedIn;
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);  // all start now
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // WIFEXITED is tested first because a child killed by a signal has no meaningful exit status.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto lines = services::SplitLines(UserFilePlain());
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLearners));
  for (int i = 0; i < kLearners; ++i) {
    // The order of the lines depends on which process wrote first, so each learner is looked up by
    // name. Learner 0 typed usera and is stored as Usera with pw0.
    auto user = trainer::FindUser("User" + std::string(1, static_cast<char>('a' + i)));
    ASSERT_TRUE(user.has_value()) << i;
    EXPECT_EQ(user->password, "pw" + std::to_string(i));
  }
}

TEST_F(Login, RequireLogin) {
  Keys("snapshot\nSpace");
  const console::ScreenImage before = console::Screen();
  Trainer().loginState = trainer::kNotLoggedIn;
  bool abandoned = false;
  try {
    trainer::RequireLogin();
  } catch (const trainer::CommandAbandoned&) {
    abandoned = true;
  }
  // The request is a message followed by an exception that abandons the command. Screen and box
  // colours must already be restored when it is thrown, because the caller gets no normal return.
  EXPECT_TRUE(abandoned);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_EQ(console::Screen(), before);
  EXPECT_EQ(console::Config().boxAttr, 112);
  auto shots = Snapshots();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].Text(4, 11, 58), "Bitte geben Sie zuerst im Menü ANMELDUNG Ihren Namen ein !");
  EXPECT_EQ(shots[0].Text(3, 9, 1), "╔");
  EXPECT_EQ(shots[0].Attr(3, 9), 79);
  EXPECT_EQ(shots[0].Attr(4, 11), 79);

  for (int state : {trainer::kNeverLoggedIn, trainer::kNotLoggedIn}) {
    Keys("Space");
    Trainer().loginState = state;
    EXPECT_THROW(trainer::RequireLogin(), trainer::CommandAbandoned);
  }
  // With no keys scripted, a logged-in user must pass without any message waiting for one.
  Keys("");
  Trainer().loginState = trainer::kLoggedIn;
  EXPECT_NO_THROW(trainer::RequireLogin());
  EXPECT_EQ(console::Config().itemAttr, 112);
}

TEST_F(Login, CheckListAccess) {
  struct Case {
    bool file;
    const char* user;
    const char* password;
    int stateBefore;
    int stateAfter;
    bool message;
  };
  // Being logged in is not enough: name and password are compared with the user file again. In the
  // second row they no longer match, so the login itself is withdrawn. The overview user passes
  // with or without a file.
  const Case cases[] = {
      {true, "Anna", "a1", trainer::kLoggedIn, trainer::kLoggedIn, false},
      {true, "Anna", "xx", trainer::kLoggedIn, trainer::kNotLoggedIn, true},
      {true, "@@SA", "%%QJ", trainer::kLoggedIn, trainer::kLoggedIn, false},  // not in the file
      {false, "@@SA", "%%QJ", trainer::kLoggedIn, trainer::kLoggedIn, false},  // nobody registered yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password + (c.file ? "" : " without a user file"));
    dir_.Remove("USERSN.DAX");
    if (c.file) WriteUserFile("Anna          a1\r\n");
    Keys(c.message ? "snapshot\nSpace" : "");
    const console::ScreenImage before = console::Screen();
    Trainer().currentUser = c.user;
    Trainer().currentPassword = c.password;
    Trainer().loginState = c.stateBefore;
    // A refusal also returns normally, unlike in RequireLogin; the caller learns of it only from
    // loginState.
    ASSERT_TRUE(Returns(trainer::CheckListAccess));
    EXPECT_EQ(Trainer().loginState, c.stateAfter);
    EXPECT_EQ(console::Screen(), before);
    if (c.message) {
      auto shots = Snapshots();
      ASSERT_EQ(shots.size(), 1u);
      EXPECT_EQ(shots[0].Text(18, 17, 49), " Für Fremde kein Zugang zur persönlichen 'LISTE' ");
      EXPECT_EQ(shots[0].Attr(18, 17), 207);
    }
  }
}

}  // namespace

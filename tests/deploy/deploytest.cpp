/*
 * Runs installed programs as child processes and checks what they leave behind. Installing and
 * setting up go through Execute, which keeps status and output; SitExam builds a key script from
 * the question bank and plays it, and ExpectExamLogged then reads the log in the same directory.
 * SettingsIn and SitExam change the working directory of the whole process for a while, so no
 * other thread may rely on relative paths meanwhile.
 */
#include "deploytest.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "bank/linefiles.h"
#include "bank/records.h"
#include "serverharness.h"
#include "services/cp437.h"
#include "services/filecrpt.h"
#include "services/files.h"
#include "services/strings.h"

namespace deploytest {

namespace fs = std::filesystem;

// Output goes to files instead of pipes, so the child can write any amount while the parent just
// waits for its end.
Outcome Execute(const std::vector<std::string>& argv, const std::string& cwd,
                const std::map<std::string, std::string>& env) {
  testsupport::TempDir capture;
  const std::string out = capture.File("out"), err = capture.File("err");
  pid_t pid = ::fork();
  if (pid == 0) {
    // Done before the exec, so a relative argv[0] is looked up from cwd. The child leaves by
    // _exit, which keeps the test program's exit handlers and buffered output from running twice;
    // 126 means the preparation failed, 127 that the program could not be started.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    for (auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = ::open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || in < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    // execv wants a null-terminated array of non-const pointers but does not change the strings.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  Outcome result;
  int status = 0;
  // An end by signal becomes 128 plus its number, as in a shell: SIGTERM (15) gives 143. If fork
  // or waitpid fails, the status stays -1.
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = capture.Read("out");
  result.err = capture.Read("err");
  return result;
}

Outcome InstallFromBuild(const std::vector<std::string>& argv, const std::string& cwd) {
  const std::string lockPath = std::string(SAPIENTRON_BUILD_DIR) + "/deploy-tests.lock";
  // Close-on-exec keeps the command, and whatever it starts, from holding the lock after this
  // function has closed it.
  int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  Outcome o = Execute(argv, cwd);
  if (lock >= 0) ::close(lock);
  return o;
}

Outcome InstallInto(const std::string& prefix) {
  return InstallFromBuild({SAPIENTRON_CMAKE, "--install", SAPIENTRON_BUILD_DIR, "--prefix", prefix});
}

Outcome CreateInstallation(const std::string& root, const std::string& directory,
                           const std::vector<std::string>& options) {
  std::vector<std::string> argv{root + "/bin/sapientron-neu", directory};
  argv.insert(argv.end(), options.begin(), options.end());
  return Execute(argv);
}

services::Settings SettingsIn(const std::string& dir) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  // Settings are kept between calls, so they are read anew after the change of directory, copied,
  // and read once more after the return. Without the second reload later calls would see the
  // settings of dir.
  services::ReloadSettings();
  const services::Settings settings = services::GetSettings();
  fs::current_path(previous);
  services::ReloadSettings();
  return settings;
}

std::vector<std::string> ScrambledLinesIn(const std::string& dir, const std::string& name) {
  const services::Settings settings = SettingsIn(dir);
  auto content = services::ReadWholeFile(dir + "/" + name);
  // An unreadable file looks like one without lines, so callers check the number or the text of
  // the lines.
  if (!content) return {};
  // Works in place; the same call that scrambles also restores the text.
  services::ScrambleBytes(*content, settings.scrambleKey, settings.mixConstant);
  return services::SplitLines(*content);
}

std::string PrintedPassword(const std::string& output) {
  const std::string mark = "Passwort des Übersichtsbenutzers @@SA: ";
  auto at = output.find(mark);
  if (at == std::string::npos) return {};
  at += mark.size();
  // Takes the rest of the line, or of the output if no newline follows.
  return output.substr(at, output.find('\n', at) - at);
}

testsupport::RunResult SitExam(const std::string& trainer, const testsupport::TempDir& dir) {
  // The prepared exam: questions 1 and 2 (a session of one question ends
  // without an evaluation), each answered with its stored solution.
  std::string exam, answers;
  const fs::path previous = fs::current_path();
  fs::current_path(dir.Path());
  for (int n = 1; n <= 2; ++n) {
    const bank::QuestionRecord q = bank::ReadQuestion(n);
    const bank::PreparedQuestion p = bank::PrepareQuestion(q);
    exam += bank::ExamLine(n);
    // Still CP437, one byte per character, so its size can be compared with the answer length; the
    // script needs UTF-8.
    const std::string typed = services::TrimRight(q.solution);
    answers += "text " + services::Cp437ToUtf8(typed, false) + "\n";
    // A full field ends by itself, a shorter answer needs Enter: with an answer length of 3, "42"
    // gets one and "abc" none. Lengths below 1 count as 1, so an empty solution gets Enter too.
    if (static_cast<int>(typed.size()) < (p.answerLength <= 1 ? 1 : p.answerLength)) answers += "Enter\n";
    answers += "text j\n";
  }
  fs::current_path(previous);
  dir.Write("KLAUSUR.NUR", exam);
  // The snapshot comes right after the title, so the main screen is screens[0], which
  // ExpectExamLogged relies on.
  const std::string keys = testsupport::TitleKey() + "snapshot\n" +
                           "Enter\ntext Prüfer\nEnter\ntext geheim\nEnter\ntext j\n"  // log in, register
                           "Right\nEnd\nEnter\n" +                                     // PRÜFUNG / KLAUSUR
                           answers;
  return testsupport::RunScripted(trainer, dir, keys);
}

void ExpectExamLogged(const testsupport::RunResult& run, const testsupport::TempDir& dir) {
  ASSERT_GE(run.screens.size(), 2u) << run.status << run.errorOutput;
  EXPECT_TRUE(run.screens[0].Contains("ANMELDUNG")) << run.screens[0].Row(1);
  EXPECT_TRUE(run.screens[0].Contains("MENÜAUSWAHL MIT")) << run.screens[0].Row(25);
  EXPECT_TRUE(run.Final().Contains("*** SAPIENTRON-AUSWERTUNG ***")) << run.Final().Row(1);

  const auto lines = ScrambledLinesIn(dir.Path(), "MASTER.DAX");
  // Exactly one: the log must have been empty before the exam.
  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines.front();
  // Makes sure that the fixed columns read below exist; in CP437 column and byte offset agree.
  ASSERT_GE(line.size(), 112u) << line;
  EXPECT_EQ(services::TrimRight(line.substr(0, 11)), "Prüfer"_cp);
  EXPECT_EQ(line.substr(56, 2), " 2");   // two questions
  EXPECT_EQ(line.substr(84, 3), " 0 ");  // no error
}

void ExpectPageAndTrainerServed(const std::string& server, const std::string& programs,
                                const testsupport::TempDir& dir) {
  webtest::ServerProcess web(dir.Path(), {}, {}, server);
  ASSERT_NE(web.Port(), 0) << web.Log();
  const std::string built = std::string(SAPIENTRON_BUILD_DIR) + "/bin/web/";
  for (const auto& [target, file] : std::vector<std::pair<std::string, std::string>>{
           {"/", "index.html"}, {"/sapientron.js", "sapientron.js"}, {"/xterm.js", "xterm.js"},
           {"/addon-image.js", "addon-image.js"}}) {
    const auto [status, body] = webtest::Get(web.Port(), target);
    EXPECT_EQ(status, 200) << target;
    const auto expected = services::ReadWholeFile(built + file);
    // An empty file would match an empty answer and prove nothing.
    ASSERT_TRUE(expected && !expected->empty()) << file;
    EXPECT_EQ(body, *expected) << target;
  }

  // The title picture (in half blocks, as this client answers no query of
  // the viewer) waits for a key, then the main menu comes.
  webtest::Client page;
  ASSERT_TRUE(page.Connect(web.Port(), "http://127.0.0.1:" + std::to_string(web.Port()))) << web.Log();
  ASSERT_TRUE(web.WaitForLog("Sitzung begonnen: sapi_5a, Prozess ")) << web.Log();
  ASSERT_TRUE(page.WaitFor("▀▀▀▀▀▀▀▀")) << page.Output();
  ASSERT_TRUE(page.Send(" "));
  EXPECT_TRUE(page.WaitFor("MENÜAUSWAHL")) << page.Output();
  const std::string log = web.Log();
  const auto at = log.find("Prozess ");
  // Skips the eight characters of "Prozess "; atoi stops at the first character after the number.
  const std::string trainer = "/proc/" + std::to_string(std::atoi(log.c_str() + at + 8)) + "/exe";
  // The link names the file the process really runs. It has to be read while the session lives, so
  // before the page is closed.
  EXPECT_EQ(fs::read_symlink(trainer), fs::canonical(programs + "/sapi_5a"));
  page.Close();
  EXPECT_EQ(web.Stop(), 0) << web.Log();
}

}  // namespace deploytest

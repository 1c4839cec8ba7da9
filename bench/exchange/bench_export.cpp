// The platform exports of a bank of 9 999 questions (`austausch gift` and
// `austausch moodle`, each a whole process: read the bank, write the file
// through a temporary file and a rename), against the baseline of a whole
// process that copies the same bytes and syncs the copy (dd conv=fsync).
// Goals: each export takes at most 3 x its baseline and holds at most
// 16 MiB at its peak (the largest resident size of the process).  The
// sides take turns (A B A B ...) and each gives its median.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bank/exchange.h"
#include "bank/linefiles.h"
#include "bank/records.h"
#include "benchsupport.h"
#include "support.h"

namespace {

constexpr int kQuestions = 9999;
constexpr int kTopics = 16;
constexpr int kRuns = 9;
constexpr double kTimeGoal = 3.0;
constexpr double kPeakGoalMib = 16.0;

// A record as the bank's questions look: a text of several lines, one of
// three kinds (choice of four, number, short answer), an explanation.
bank::BankRecord Question(int n) {
  bank::BankRecord r = bank::BlankBankRecord();
  auto line = [](const std::string& s, std::size_t width) { return bank::FitField(s, width); };
  r.question.textLines[0] = line("Frage " + std::to_string(n) + ": Ein Widerstand von R = " + std::to_string(n % 900) +
                                     " Ohm liegt an einer Spannung von U = 12 V.",
                                 bank::kTextLineWidth);
  r.question.textLines[1] = line("Wie gross ist der Strom I, der durch den Widerstand fliesst?", bank::kTextLineWidth);
  r.question.questionLines = line("2", bank::kQuestionLinesWidth);
  r.question.highestChoice = line(n % 3 == 0 ? "4" : "1", bank::kHighestChoiceWidth);
  if (n % 3 == 0) {
    for (int c = 1; c <= 4; ++c)
      r.question.textLines[static_cast<std::size_t>(c + 2)] =
          line("   " + std::to_string(c) + ")  " + std::to_string(c * 12) + " mA", bank::kTextLineWidth);
    r.question.answerLength = line("1", bank::kAnswerLengthWidth);
    r.question.solution = line(std::to_string(1 + n % 4), bank::kSolutionWidth);
  } else if (n % 3 == 1) {
    r.question.answerLength = line("10", bank::kAnswerLengthWidth);
    r.question.solution = line("0,12", bank::kSolutionWidth);
  } else {
    r.question.answerLength = line("20", bank::kAnswerLengthWidth);
    r.question.solution = line("ohmsches Gesetz", bank::kSolutionWidth);
  }
  for (int h = 0; h < 6; ++h)
    r.help.helpLines[static_cast<std::size_t>(h)] =
        line("Erklaerung " + std::to_string(h + 1) + ": I = U / R, hier 12 V / R & <Einheit>.", bank::kHelpLineWidth);
  return r;
}

// Runs argv in dir and gives the largest resident size of the process in
// MiB, or a negative value when it failed.  posix_spawn copies nothing of
// this small process.
double PeakMib(const std::vector<std::string>& argv, const std::string& dir) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

off_t SizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

}  // namespace

int main() {
  testsupport::TempDir dir;
  // The bank is made by a child, so that this process stays small: a
  // process it starts begins with its size, which the peak would count.
  const pid_t maker = ::fork();
  if (maker == 0) {
    std::string questions, help, topics;
    for (int n = 1; n <= kQuestions; ++n) {
      const bank::BankRecord r = Question(n);
      questions += bank::QuestionBytes(r.question);
      help += bank::HelpBytes(r.help);
    }
    const int per = (kQuestions + kTopics - 1) / kTopics;
    for (int t = 0; t < kTopics; ++t)
      topics += *bank::TopicLine(std::min(kQuestions, (t + 1) * per), t * per + 1, "Thema " + std::to_string(t + 1)) +
                "\r\n";
    dir.Write("FRAGEN.DAX", questions);
    dir.Write("HELP.DAX", help);
    dir.Write("THEMEN.DAX", topics);
    ::_exit(0);
  }
  int made = -1;
  if (maker < 0 || ::waitpid(maker, &made, 0) != maker || !WIFEXITED(made) || WEXITSTATUS(made) != 0) {
    std::printf("the bank could not be made\n");
    return 1;
  }
  const std::string austausch = testsupport::BinDir() + "/austausch";
  bool failed = false;
  struct Goal {
    const char* format;
    const char* file;
    double ratio = 0, peak = 0;
  } goals[] = {{"gift", "BANK.GIFT"}, {"moodle", "BANK.XML"}};
  for (Goal& g : goals) {
    const std::vector<std::string> exportRun = {austausch, g.format, g.file, "--ueberschreiben"};
    if (bench::RunProcess(exportRun, dir.Path()) < 0) {
      std::printf("the %s export failed\n", g.format);
      return 1;
    }
    const std::vector<std::string> copyRun = {"/bin/dd", std::string("if=") + g.file, "of=COPY", "bs=1M", "conv=fsync",
                                              "status=none"};
    const bench::Pair p = bench::Interleaved(
        kRuns, [&] { return bench::RunProcess(copyRun, dir.Path()); },
        [&] { return bench::RunProcess(exportRun, dir.Path()); });
    g.peak = PeakMib(exportRun, dir.Path());
    if (p.a < 0 || p.b < 0 || g.peak < 0 || SizeOf(dir.File("COPY")) != SizeOf(dir.File(g.file))) {
      std::printf("a run of the %s export or of its copy failed\n", g.format);
      failed = true;
      continue;
    }
    g.ratio = p.b / p.a;
    std::printf("%s of %d questions (%lld bytes): copy with fsync %.4f s, export %.4f s (medians of %d), peak %.1f MiB\n",
                g.format, kQuestions, static_cast<long long>(SizeOf(dir.File(g.file))), p.a, p.b, kRuns, g.peak);
  }
  if (failed) return 1;
  for (const Goal& g : goals) {
    bench::Verdict(std::string(g.format) + " export / copy with fsync of its bytes", g.ratio, kTimeGoal, true);
    bench::Verdict(std::string(g.format) + " export peak MiB", g.peak, kPeakGoalMib, true);
  }
  return 0;
}

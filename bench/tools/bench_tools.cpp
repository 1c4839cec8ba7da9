// Exports a bank of 9 999 questions in 16 topic areas with the ascii
// program and imports it again with the wandler program, each run as the
// whole program in scripted mode, against copying the exchange files (read
// and written to new files with the same sync the programs make), the
// program and the copy taking turns.  Goal: each at most 2 x the copy.
// Also checks that the bank came back byte for byte.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bank/exchange.h"
#include "benchsupport.h"
#include "support.h"

namespace {

constexpr int kQuestions = 9999;
constexpr int kTopics = 16;
// Odd, so each median is a time really measured and not the mean of two.
constexpr int kRepeats = 7;

std::string Words(std::mt19937& rng, std::size_t length) {
  // The draw below is rng() % 16, so the list must not have fewer than 16 words.
  static const char* words[] = {"Spannung", "Strom", "Widerstand", "Leistung", "Frage", "Antwort", "Gesetz",
                                "Formel", "Einheit", "Wert", "ist", "die", "der", "und", "mit", "nicht"};
  std::string text;
  while (text.size() < length) text += std::string(words[rng() % 16]) + " ";
  // The cut may fall inside a word or just after a blank. Trailing blanks then go, so the text can
  // be shorter than length: "Spannung " cut at 9 ends with 8 characters.
  text.resize(length);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void WriteBank(const testsupport::TempDir& dir) {
  // The fixed seed gives the same bank on every run, so times from different runs concern the same
  // data.
  std::mt19937 rng(42);
  std::string fragen, help;
  fragen.reserve(static_cast<std::size_t>(kQuestions) * 1439);
  for (int n = 1; n <= kQuestions; ++n) {
    testsupport::FixtureQuestion q;
    q.lines.push_back("Frage " + std::to_string(n) + ": " + Words(rng, 60));
    // Seven more lines of at most 20 to 77 characters make eight with the one above; the first two
    // count as the question.
    for (int k = 1; k < 8; ++k) q.lines.push_back(Words(rng, 20 + rng() % 58));
    q.questionLines = 2;
    q.solution = std::to_string(n % 4 + 1);
    for (int k = 0; k < 6; ++k) q.help.push_back(Words(rng, 30 + rng() % 35));
    fragen += testsupport::QuestionRecordBytes(q);
    help += testsupport::HelpRecordBytes(q);
  }
  dir.Write("FRAGEN.DAX", fragen);
  dir.Write("HELP.DAX", help);
  std::string topics;
  // Rounded up so that 16 topics hold every question: 10014 / 16 gives 625. Topic 16 starts at
  // 9376 and is cut off at 9999, one question short of the others.
  const int per = (kQuestions + kTopics - 1) / kTopics;
  for (int t = 0; t < kTopics; ++t) {
    std::string first = std::to_string(t * per + 1), last = std::to_string(std::min(kQuestions, (t + 1) * per));
    // The last number comes before the first, padded to 4 and 5 columns: topic 1 starts with "625
    // " and "1    ". Numbers must stay within 4 digits, as the unsigned pad count would otherwise
    // wrap round.
    topics += last + std::string(4 - last.size(), ' ') + first + std::string(5 - first.size(), ' ') + "Thema " +
              std::to_string(t + 1) + "\r\n";
  }
  dir.Write("THEMEN.DAX", topics);
}

bool CopyFile(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = in >= 0 && out >= 0;
  std::vector<char> buffer(1 << 20);
  while (ok) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    // Zero is the end of the file and a good result; a negative count is a read error.
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    // A write that takes fewer bytes than asked counts as a failed copy; it is not continued.
    ok = ::write(out, buffer.data(), static_cast<std::size_t>(n)) == n;
  }
  // The sync lies inside the timed copy, so the baseline pays for reaching the disk too.
  ok = ok && ::fsync(out) == 0;
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
  return ok;
}

}  // namespace

int main() {
  testsupport::TempDir dir;
  WriteBank(dir);
  // The reference is read before any program runs, for the comparison after the last import.
  const std::string fragen = dir.Read("FRAGEN.DAX"), help = dir.Read("HELP.DAX");

  // Collects failures from all runs, timed or not: a nonzero status stays in it to the end and
  // makes the exit code 1.
  int status = 0;
  // Each program hands over to konfig at its end; the last ESC ends that.
  status |= testsupport::RunScripted("ascii", dir, "F1\nEnter\nEsc\nEsc\n").status;
  // The untimed export above has already written the topic files, so their sizes can be added up
  // here.
  std::size_t bytes = 0;
  for (int n = 1; n <= kTopics; ++n) bytes += dir.Read(bank::ExchangeFileName(n)).size();
  // Seconds never reports failure, so a failed copy is recorded in status; Interleaved still goes
  // through all its turns.
  auto copy = [&] {
    return bench::Seconds([&] {
      for (int n = 1; n <= kTopics; ++n)
        if (!CopyFile(dir.File(bank::ExchangeFileName(n)), dir.File("COPY" + std::to_string(n) + ".ASC"))) status = 1;
    });
  };
  auto exportRun = [&] {
    return bench::Seconds([&] { status |= testsupport::RunScripted("ascii", dir, "F1\nEnter\nEsc\nEsc\n").status; });
  };
  auto importRun = [&] {
    return bench::Seconds([&] { status |= testsupport::RunScripted("wandler", dir, "Enter\nEnter\nEsc\n").status; });
  };
  // Exports come first: the imports then read the files that the last export left behind.
  const bench::Pair exportTimes = bench::Interleaved(kRepeats, exportRun, copy);
  const bench::Pair importTimes = bench::Interleaved(kRepeats, importRun, copy);
  bool same = dir.Read("FRAGEN.DAX") == fragen && dir.Read("HELP.DAX") == help;

  std::printf("bank: %d questions in %d topic files, %.1f MB of exchange text\n", kQuestions, kTopics,
              static_cast<double>(bytes) / 1e6);
  std::printf("baseline: copying the exchange files to new files with a sync each, taking turns with the program\n");
  std::printf("export (ascii, whole program):   %.3f s, copy %.3f s (medians of %d)\n", exportTimes.a, exportTimes.b,
              kRepeats);
  std::printf("import (wandler, whole program): %.3f s, copy %.3f s (medians of %d)\n", importTimes.a, importTimes.b,
              kRepeats);
  std::printf("bank back byte for byte: %s\n", same ? "yes" : "NO");
  // The ratio of the medians is judged: 0.180 s against a copy of 0.100 s gives 1.80, which meets
  // the goal of 2.
  bool met = bench::Verdict("export / copy", exportTimes.a / exportTimes.b, 2, true);
  // Verdict stands left of the && so that its line is printed even when the export missed its
  // goal.
  met = bench::Verdict("import / copy", importTimes.a / importTimes.b, 2, true) && met;
  return status == 0 && same && met ? 0 : 1;
}

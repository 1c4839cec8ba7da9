// A bank swap interrupted by a kill: an installation with two generations
// of the bank and the input of a third, runs of wandler and fueger killed on
// the way, and what the next start of a program finds.  Shared by the crash
// tests and the long crash run of bench/tools.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "support.h"

namespace swapcrash {

// A tool that swaps a bank: its keys for one run and the input it reads.
struct SwapTool {
  const char* name;
  const char* keys;
  void (*writeInput)(const testsupport::TempDir&);
};
inline void PrintTo(const SwapTool& tool, std::ostream* os) { *os << tool.name; }
// wandler (THEMA1.ASC) and fueger (EINS.EXT / EINS.HLP).
const std::vector<SwapTool>& SwapTools();

// The files of a bank swap as found in a directory.
struct BankState {
  std::string fragen, help, themen, fragenAlt, helpAlt;
  bool swapRecord = false;  // WECHSEL.DAX is there
  bool operator==(const BankState&) const = default;
};
BankState ReadState(const testsupport::TempDir& dir);

// The installation before the swap: generation "a" in FRAGEN.ALT / HELP.ALT,
// generation "b" in FRAGEN.DAX / HELP.DAX / THEMEN.DAX, and the tool's input
// for generation "c".
void WriteInstallation(const testsupport::TempDir& dir, const SwapTool& tool);

// What the next start of a program finds after a swap.
enum class Found { kWhollyOld, kWhollyNew, kBroken };
struct Expected {
  BankState before, after;  // the directory before the run, after a complete run
  double seconds = 0;       // how long a complete run takes
};
// Runs the tool to its end once in a directory of its own.
Expected CompleteRun(const SwapTool& tool);
Found Classify(const BankState& found, const Expected& expected);

// Runs the tool in dir and kills it (SIGKILL) after seconds; true when it
// was killed before it ended.
bool RunKilledAfter(const SwapTool& tool, const testsupport::TempDir& dir, double seconds);
// Runs the tool in dir through the command wrapper (for example strace and
// its options); the exit status, 128 + the signal when one ended it.
int RunUnder(const std::vector<std::string>& wrapper, const SwapTool& tool, const testsupport::TempDir& dir);
// The next start of a program: the trainer, until it waits for its first key.
void StartNextProgram(const testsupport::TempDir& dir);

}  // namespace swapcrash

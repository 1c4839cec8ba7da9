// What every benchmark shares: whole processes run and timed, two sides
// measured in turns (A B A B …) so that a machine that warms up or gets
// busy meets both alike, and one verdict line per goal.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Runs argv (no shell) in dir with extra environment entries (NAME=value),
// its standard output to outFile (or /dev/null) and its standard error to
// /dev/null; the wall time in seconds, or a negative value when it could
// not be started or did not end with status 0.
double RunProcess(const std::vector<std::string>& argv, const std::string& dir,
                  const std::vector<std::string>& env = {}, const std::string& outFile = "");

// Several sides measured in turns (A B C A B C …), runs times each.  A
// side returns its time in seconds (negative: it failed, and the whole
// measurement gives negative values).  Each side's median, min and max.
struct Spread {
  double median = 0, min = 0, max = 0;
};
std::vector<Spread> Turns(int runs, const std::vector<std::function<double()>>& sides);
// "12.34 ms (min 11.90, max 13.20)".
std::string Milliseconds(const Spread& s);
// The median of each of two sides taking turns.
struct Pair {
  double a = 0, b = 0;
};
Pair Interleaved(int runs, const std::function<double()>& sideA, const std::function<double()>& sideB);
// The same for sides that are plain code, timed here.
double Seconds(const std::function<void()>& f);

// Prints "goal: <what> <= / >= <goal>  measured <value>  -> met" (or
// "NOT met") and returns whether the goal is met.
bool Verdict(const std::string& what, double measured, double goal, bool atMost);

}  // namespace bench

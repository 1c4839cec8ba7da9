// The random draw of a session's questions: distinct numbers of a range,
// each drawn after seeding the generator afresh from the time of day.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace trainer {

// A number uniform over [0, 1) from a generator seeded with the time of
// day (seconds since midnight, with fractions) and the number of draws
// made so far.  The count makes every reseeding give a new number even
// when the clock has not moved (a coarse clock, the scripted clock), so a
// draw of 99 out of 100 needs a few hundred tries, not hundreds of clock
// ticks.
double SeededRandom(double secondsSinceMidnight, std::uint64_t drawCount);

// size distinct numbers of lowerBound .. upperBound in the order drawn:
// r = integer part of (random x upperBound) + 1, drawn again while it is
// below lowerBound or already in the list.  timeOfDay gives the seed
// before every single draw (rejected draws included).  The caller makes
// sure that the range holds size numbers; tries counts the draws made.
std::vector<double> DrawDistinct(double lowerBound, double upperBound, int size,
                                 const std::function<double()>& timeOfDay, std::uint64_t* tries = nullptr);

}  // namespace trainer

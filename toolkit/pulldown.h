// PULLDOWN: the menu bar on screen row 1 with a framed drop-down list under
// the highlighted title.  Driven one key per call (see menuaction.h), so
// the caller can keep its status-line clock going and see the keys the
// menu does not use (Page up / Page down come back in `key`).
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "toolkit/menuaction.h"

namespace toolkit {

// Entry 0 of each menu is its title on the bar, entries 1.. its drop-down
// entries up to the first empty text; "-" is a separator line.
inline constexpr int kMenuEntries = 11;  // title + 10 entries
inline constexpr int kMenuCount = 6;
using MenuTexts = std::array<std::array<std::string, kMenuCount>, kMenuEntries>;  // [entry][menu]
// 0: the entry can be chosen; any other value: shown inactive and skipped.
using MenuStates = std::array<std::array<std::int16_t, kMenuCount>, kMenuEntries>;

// One step of the menu bar.
//   menu    in/out: the highlighted menu; the menus are those up to the
//           last one with a title.
//   choice  in/out: the highlighted entry 1..n, 0 when nothing can be chosen.
//   key     out: the key string read ("" when none was waiting); after an
//           Alt+letter the letter, and Enter when releasing Alt selects.
//   action  in/out: see menuaction.h.  Open/redisplay/continue give
//           kContinue or kSelected; modal gives kModal; close gives kClose.
void PULLDOWN(MenuTexts& texts, MenuStates& states, int& menu, int& choice, std::string& key, int& action,
              console::DisplayConfig& config);

// Forgets the module state (what an open menu saved); for a console made
// afresh, as tests do.
void ResetPulldown();

}  // namespace toolkit

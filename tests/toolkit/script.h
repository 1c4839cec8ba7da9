// Runs toolkit code against the in-memory screen with keys from a script.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/console.h"
#include "console/runtime.h"
#include "console/scripted.h"
#include "services/cp437.h"
#include "toolkit/msgbox.h"
#include "toolkit/pulldown.h"

namespace toolkit_test {

// A fresh console whose keys are the script's lines (see the key script
// grammar); "sleep 0" is a call that finds no key waiting.
inline console::ScriptedBackend& UseKeys(const std::string& script) {
  auto parsed = console::ParseKeyScript(script);
  EXPECT_EQ(parsed.error, "");
  auto backend = std::make_unique<console::ScriptedBackend>(parsed.steps, 1.0e9);
  auto& ref = *backend;
  console::Install(std::move(backend));
  toolkit::ResetPulldown();
  toolkit::ResetMsgbox();
  return ref;
}

// Fills the screen with a pattern of characters and attributes, so that
// anything left behind or restored wrongly shows.
inline void FillPattern() {
  for (int r = 1; r <= console::kRows; ++r)
    for (int c = 1; c <= console::kColumns; ++c)
      console::PrintAt(std::string(1, static_cast<char>('A' + (r * 7 + c) % 26)), r, c, 0x17 + ((r + c) % 5) * 16);
}

// The UTF-8 text of count cells from (row, col).
inline std::string TextAt(int row, int col, int count) {
  return services::Cp437ToUtf8(console::ReadScreenText(row, col, count), true);
}

}  // namespace toolkit_test

// Program-wide values of the trainer: set at start-up, read by the menu,
// the login, the sessions and the evaluation.  One instance per run.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "console/console.h"

namespace trainer {

// Login states.
inline constexpr int kNeverLoggedIn = 0;
inline constexpr int kNotLoggedIn = 1;
inline constexpr int kLoggedIn = 3;
// The built-in overview account: sees every user's results, takes no exams.
inline const std::string kOverviewUser = "@@SA";

struct TrainerState {
  // Menu bar: 11 entries (0 = title) x 6 menus; "-" separator, "" ends.
  std::array<std::array<std::string, 6>, 11> menuTexts{};
  std::array<std::array<std::int16_t, 6>, 11> menuStates{};
  int printerPort = 1;
  std::string printerKind;                 // first item of PRINTER.DAX
  std::array<double, 6> gradeThresholds{};  // SATZ.DAX: lowest percentage per grade, rounded
  double errorContext = 0;                 // 1 reading PRINTER.DAX, 2 reading SATZ.DAX
  std::int16_t questionCount = 0;          // 1439-byte records in FRAGEN.DAX
  console::ScreenImage evaluationImage{};  // auswert.Scr
  console::ScreenImage mainImage{};        // bild.scr
  double lastClockUpdate = 0;

  // Text viewer start values.
  int viewerMode = 7;
  int viewerWidth = 80;
  int viewerColumn = 1;

  // Login state.
  std::string currentUser;
  std::string currentPassword;
  int loginState = kNeverLoggedIn;
};

TrainerState& Trainer();
// Makes the state afresh (tests).
void ResetTrainer();

}  // namespace trainer

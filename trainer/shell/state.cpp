/*
 * Keeps the program's single trainer and session state, shared by reference.
 */
#include "trainer/shell/state.h"

#include "trainer/quiz/session_state.h"

namespace trainer {

namespace {
TrainerState g_trainer;
SessionState g_session;
}  // namespace

TrainerState& Trainer() { return g_trainer; }
SessionState& Session() { return g_session; }

void ResetTrainer() {
  // Assigning in place keeps references handed out earlier valid.
  g_trainer = TrainerState{};
  g_session = SessionState{};
}

}  // namespace trainer

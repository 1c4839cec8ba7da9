// Starting the trainer afresh from its start-up, dropping all state of the
// current program run: thrown where the installation's data turn out to be
// inconsistent (a question number outside every topic), caught by
// RunTrainer only.
#pragma once

namespace trainer {

struct TrainerRestart {};

}  // namespace trainer

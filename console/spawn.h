// Starting a child program with an argument vector (never a shell) and
// waiting for it.  A child never outlives its parent: it is ended when the
// parent dies, however the parent dies.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace console {

// Runs argv[0] with argv; prepareChild runs in the child before the exec.
// Returns the child's exit status, or -1 when it could not be started or
// did not end normally (127 from the child means it could not be run).
int SpawnAndWait(const std::vector<std::string>& argv, const std::function<void()>& prepareChild = {});

// The child that SpawnAndWait is waiting for, or 0.  Safe to call from a
// signal handler.
pid_t RunningChild();
// Ends the running child from a signal handler: SIGTERM, so that it gives
// the terminal back itself, then SIGKILL when it has not ended within
// graceMs; reaps it.  Nothing when no child runs.
void EndRunningChild(int graceMs);

}  // namespace console

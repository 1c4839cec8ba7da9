// Starting a child program with an argument vector (never a shell) and
// waiting for it.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace console {

// Runs argv[0] with argv; prepareChild runs in the child before the exec.
// Returns the child's exit status, or -1 when it could not be started or
// did not end normally (127 from the child means it could not be run).
int SpawnAndWait(const std::vector<std::string>& argv, const std::function<void()>& prepareChild = {});

}  // namespace console

// Programs installed setgid to the installation's group reach the data
// files with that group while the account that runs them cannot.  Such a
// program takes no SAPIENTRON_* override from the environment (every such
// lookup uses secure_getenv), and whatever it starts (the picture viewer,
// an editor, a printer command, konfig) runs without the raised group.
#pragma once

namespace services {

// True when the effective group is not the real one.
bool RunsWithRaisedGroup();
// Gives up the raised group for good: real, effective and saved group all
// become the real one.  Called between fork and exec (so it uses only
// async-signal-safe calls) and before the exec of a hand-over; when the
// group cannot be given up the process ends (status 127) rather than start
// anything with it.
void DropRaisedGroup();

}  // namespace services

// In a class installation learners reach the data only through the trainer
// and the picture viewer, installed setuid and setgid to the suite's own
// account: files the trainer creates or replaces then belong to that
// account, never to the learner who ran it.  Such a program takes no
// SAPIENTRON_* override from the environment (every such lookup uses
// secure_getenv), keeps its rights only in an installation that a learner
// cannot have made, and whatever it starts (the picture viewer, an editor,
// a printer command, konfig) runs without them.
#pragma once

namespace services {

// True when the effective user or group is not the real one.
bool RunsWithRaisedRights();
// Gives up the raised user and group for good: real, effective and saved
// ids all become the real ones.  Called between fork and exec (so it uses
// only async-signal-safe calls) and before the exec of a hand-over; when
// the rights cannot be given up the process ends (status 127) rather than
// start anything with them.
void DropRaisedRights();
// Called at the start, in the installation: raised rights are kept only
// where the directory belongs to root or to the account they raise to and
// others cannot write it.  Elsewhere (a directory of the learner's own,
// with settings the learner wrote) they are given up, and the program
// works there with the rights of whoever runs it.
void KeepRaisedRightsOnlyInTrustedInstallation();

}  // namespace services

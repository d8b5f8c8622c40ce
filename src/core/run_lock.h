#pragma once
// A run's claim on its save path: two runs writing restarts under one save
// path would overwrite each other's files. At set-up the run creates
// "<save path>kavex.lock" holding "<pid> <host>" of its world rank 0 (every
// rank checks its own view of the folder: where a rank does not see the
// file, on a folder that is not shared, it creates it there too), and
// removes it at the end. A lock whose process no longer runs on this host
// is stale and taken over, and so is a lock that holds no claim (empty, cut
// short or unreadable: a claim appears whole or not at all, so no running
// process left it so); any other lock refuses the run.
#include <string>

// The host name ("localhost" when it cannot be read).
std::string run_host_name();
// 1 when no process of this pid runs on this host any more.
bool run_process_gone(long pid);

// "<prefix>kavex.lock".
std::string run_lock_name(const char* prefix);

// Collective over the world. 1 when the run holds the lock of the save
// path on every rank; else 0 on every rank after message 4 naming the
// folder and the run that holds it (or message 14 when the lock cannot be
// created), holding nothing.
int run_lock_take(const char* prefix);
// Removes the lock files this rank created, when they still hold this
// run's claim. Not collective; nothing to do when none was taken.
void run_lock_release();

#pragma once
// The set-up check of the folders the run's outputs write into, so that a
// missing folder stops the run before its first iteration rather than at
// its first write.

// Collective over the world: every plot's prefix folder (on every rank,
// each writes its own zone files), and on world rank 0 every table's, point
// cloud's and monitor log's file folder, must exist and take new files.
// Each one that does not is reported as its first write would report it:
// message 44 with the prefix and the reason for a CGNS plot, message 14 with
// the prefix or file name for the others; so is a monitor log whose name is
// a symbolic link (logs are appended to, never through a link). The agreed
// flag.
int output_check_folders();

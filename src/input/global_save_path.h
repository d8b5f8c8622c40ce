#pragma once
// The early reading of "-save.path": the run files written before the
// "--solve" pass (banners, echo) already go under the save path.
#include <string>

// Save and load paths are prefixes: "out/" writes into the folder out,
// "out/case_" writes "out/case_..." files, "out" writes "out..." files in the
// working folder. The folder a prefix writes into: "out" for "out/case_" and
// "out/", "." for a prefix without a slash, none (empty) for no prefix. Writers that
// keep files under their own names (the grid cache) use this folder.
std::string global_path_folder(const char* prefix);

// Reads every "-save.path" of the "--solve" lines (the lines stay for the
// "--solve" pass), stores the last one in g_run and rebuilds the run-file
// names under it. A missing path word is skipped here; the "--solve" pass
// reports it and fails. Returns 1, or 0 after message 5 when the folder of
// the save path does not exist or cannot be written (the run files then keep
// their names in the working folder).
int global_parse_save_path_lines(void* unused);

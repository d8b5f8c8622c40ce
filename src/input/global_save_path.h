#pragma once
// The early reading of "-save.path": the run files written before the
// "--solve" pass (banners, echo) already go under the save path.

// Reads every "-save.path" of the "--solve" lines (the lines stay for the
// "--solve" pass), stores the last one in g_run and rebuilds the run-file
// names under it. A missing path word is skipped here; the "--solve" pass
// reports it and fails. Returns 1, or 0 after message 5 when the folder of
// the save path does not exist or cannot be written (the run files then keep
// their names in the working folder).
int global_parse_save_path_lines(void* unused);

#pragma once
// The input reader: the command line and every file it includes with "--f"
// become the list of option lines g_lines, one line per main option, with
// comments and control characters removed.

// Files may include files up to this depth; deeper nesting is taken for an
// include cycle and stops the read.
inline constexpr int INPUT_INCLUDE_DEPTH = 32;
// At most this many files are included in all.
inline constexpr long INPUT_INCLUDE_FILES = 4096;
// The longest physical line an included file may hold.
inline constexpr long INPUT_LINE_LENGTH = 1L << 20;
// Include file names of this length or more are refused.
inline constexpr int INPUT_PATH_LENGTH = 4096;

// Builds g_lines from the argument record (main_args_t*) of the process.
// Returns 1, or 0 after a reported error.
int global_read_input(void* main_args);

// The same from an explicit argument vector (element 0 is the program).
int global_read_input_args(int argc, char** argv);

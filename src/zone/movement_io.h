#pragma once
// Motion history files: the five stored states of a moving cluster, saved with
// every restart ("grid_movement" binary, "grid_movement_ascii" text for people)
// and read back at a restart so the multistep advance continues exactly.
#include <cstdint>

#include "core/file.h"
#include "grid/movement.h"

// The stream modes of the two files: native binary, and text.
enum : int {
  MOVEMENT_FILE_BINARY = FILE_BINARY,
  MOVEMENT_FILE_ASCII = FILE_ASCII,
};

// Doubles of one stored state, and the bytes of a binary file beyond the name.
inline constexpr int MOVEMENT_STATE_RECORD = 37;
inline constexpr long MOVEMENT_FILE_FIXED_BYTES = 4 + 4 + MOVEMENT_NSTATES * MOVEMENT_STATE_RECORD * 8;

// "<prefix><name>[%%<number>]-<word>", malloc'ed.
char* movement_file_name(const char* prefix, const char* cluster_name, long number, const char* word);

// Writes the history of the cluster at the given physical step under the save
// path; the file appears complete or not at all. 0 after message 17.
int movement_write(const char* cluster_name, const movement_t* movement, long step, int mode);
int movement_write_to(const char* prefix, const char* cluster_name, const movement_t* movement, long step, int mode);

// Reads the binary history of the load sequence from the load path. A missing
// file is warning 14 and success with the state unchanged; a short, unreadable
// or foreign file (its stored name is not this cluster's) is message 16 and 0.
int movement_load(const char* cluster_name, movement_t* movement, unsigned reserved);
int movement_load_from(const char* prefix, long sequence, const char* cluster_name, movement_t* movement);

// The restart step of a moving cluster: loads its history, and when none was
// found starts the motion afresh at the restart time with warning 74, so the
// state and the solver's physical time agree.
int movement_restart(const char* prefix, long sequence, const char* cluster_name, movement_t* movement,
                     double restart_time);

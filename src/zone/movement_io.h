#pragma once
// Motion history files: the five stored states of a moving cluster, saved with
// every restart ("grid_movement" binary, "grid_movement_ascii" text for people)
// and read back at a restart so the multistep advance continues exactly.
#include <cstdint>
#include <string>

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
// As movement_write_to, but the complete file is left under "<name>.tmp" for
// the caller to rename with the rest of a save; *name is the final name.
// 0 after message 17, with nothing left behind.
int movement_stage_to(const char* prefix, const char* cluster_name, const movement_t* movement, long step, int mode,
                      std::string* name);

// The history a file holds: nstates and the five states.
struct movement_history_t {
  std::int32_t nstates;
  movement_state_t states[MOVEMENT_NSTATES];
};

enum movement_history_e : int {
  MOVEMENT_HISTORY_READ = 0,
  MOVEMENT_HISTORY_MISSING = 1,  // no file at the path; nothing printed
  MOVEMENT_HISTORY_BAD = 2,
};
// Reads the binary history at path, taken only when the whole file is one of
// cluster_name: of that history's size, the stored name cluster_name, 0 to 5
// states behind the current one, every value finite, the kept states' times
// not increasing and their attitudes unit quaternions. BAD after message 14
// (no access), 16 (not a regular file, unreadable or cut short) or 18
// (another size, another cluster's history, values no history holds), each
// naming the path, and a line that says what is wrong.
int movement_history_read(const char* path, const char* cluster_name, movement_history_t* history);

// Reads the binary history of the load sequence from the load path. A missing
// file is warning 14 and success with the state unchanged; a file that is no
// whole history of this cluster (movement_history_read) is 0 with the state
// unchanged.
int movement_load(const char* cluster_name, movement_t* movement, unsigned reserved);
int movement_load_from(const char* prefix, long sequence, const char* cluster_name, movement_t* movement);

// The restart step of a moving cluster at the restart's time, from its history
// at path: the history must be there (message 14 and a line naming the way to
// start anew), whole (movement_history_read) and of the restart's time
// (message 22 and a line with both times), else 0 with the state unchanged.
// When the input starts the motion anew (restart_anew), or the history holds
// no step, the motion starts from the laws at the restart's time (warning 74)
// and the history is not read. Either way the laws without an end last to the
// end of this run.
int movement_restart(const char* path, const char* cluster_name, movement_t* movement, double restart_time);

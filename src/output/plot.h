#pragma once
// Plot objects ("--plot") and their variables. A plot names where its files
// go (a prefix), how often they are written, whether every write keeps its
// own files, whether the halo cells of neighbouring ranks are written and in
// which format. Its variables are added after the plot exists: by the "-plot"
// items of "--solve" and by the system constructors. The same variable
// record is a column of the output tables.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum plot_format_e : int {
  PLOT_FORMAT_FVUNS = 1,
  PLOT_FORMAT_CGNS = 2,
  PLOT_FORMAT_VESSA = 3,
  PLOT_FORMAT_FVUNS_IBLANK = 4,  // known keywords the "--plot" line refuses
  PLOT_FORMAT_CGNS_IBLANK = 5,
};

// Where a bound variable's value lives; filled by the binding.
enum plot_location_e : int {
  PLOT_LOCATION_DERIVED = 0,
  PLOT_LOCATION_CELL = 1,
  PLOT_LOCATION_STATE = 2,
  PLOT_LOCATION_VELOCITY = 3,
  PLOT_LOCATION_GRID_VELOCITY = 4,
  PLOT_LOCATION_NODE = 5,
};

inline constexpr int PLOT_TEXT_SIZE = 22;  // 21 characters and the terminator

struct plot_variable_t {
  std::int32_t code;
  std::int32_t system;  // index in the system registry, -1 for none
  std::int32_t location;
  std::int32_t state_slot;
  std::int32_t cell_slot;
  std::int32_t node_slot;
  char text[PLOT_TEXT_SIZE];
  char variable[PLOT_TEXT_SIZE];
  char system_name[PLOT_TEXT_SIZE];
};

struct plot_t {
  std::string name;
  std::uint32_t id;
  std::uint32_t idx;
  std::string prefix;
  std::int32_t interval;
  std::int32_t sequential;
  std::int32_t include_neig;
  std::vector<plot_variable_t> variables;
  std::int32_t last;
  std::int32_t format;
};

int plot_init();
void plot_free();
std::uint32_t plot_count();
// Null when index is not below plot_count().
plot_t* plot_get(std::uint32_t index);
// Registers the name (kind UNIQUE_PLOT) and appends the plot; null after the
// registry's message.
plot_t* plot_ctor(std::uint32_t id, const char* name, const char* prefix, int interval, int sequential,
                  int include_neig, int format);
// Appends one variable; its texts keep at most 21 characters (a longer text
// keeps 20 and ends in '*'). The system name may be empty, never null.
// Returns 1, or 0 after message 6.
int plot_add_variable(plot_t* plot, int code, int system, const char* variable, const char* system_name);

// A new unbound item: the display text "variable@system_name" (the variable
// alone when the system name is empty), every text by the 21-character rule.
plot_variable_t plot_variable_make(int code, int system, const char* variable, const char* system_name);

// Copies text into a field of PLOT_TEXT_SIZE bytes by the 21-character rule.
void plot_copy_text(char (&field)[PLOT_TEXT_SIZE], const char* text);

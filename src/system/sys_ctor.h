#pragma once
// The toolkit of the model constructors: what every flow system reads from
// its "--system" line and requests of storage, so that a model constructor
// holds only what is its own.
//
// - sys_words_t: the constructor's view of the collected words of its line;
// - keyword tables (the ramp laws, gradient methods and limiters every
//   system reads) and their lookups;
// - the pseudo-time step ramp ("-time.step");
// - the plot and table items (from the model's own item table) and the log
//   items every system offers;
// - the options every flow system shares (sys_ctor_common_option);
// - storage requests: slots of the storage tables, the exchange list of the
//   packed states and the gradient and limiter groups.
//
// Every reader reports its own message (4 or 5 with the line, 12) and
// returns 0 on failure, 1 otherwise.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/output_columns.h"
#include "core/solver_state.h"
#include "core/system_list.h"

// ---- keyword tables ------------------------------------------------------------------------

struct sys_keyword_t {
  const char* word;
  std::int32_t code;
};

// The entry of `word`, or null.
const sys_keyword_t* sys_keyword_find(std::span<const sys_keyword_t> table, const char* word);
// The word of `code`, or null.
const char* sys_keyword_of(std::span<const sys_keyword_t> table, std::int32_t code);

// The ramp laws of "-time.step" (system_ramp_t::law), the cell-gradient
// methods, the face-gradient methods and the limiters.
std::span<const sys_keyword_t> sys_ramp_laws();
std::span<const sys_keyword_t> sys_cell_gradients();
std::span<const sys_keyword_t> sys_face_gradients();
std::span<const sys_keyword_t> sys_limiters();
// The estimates of the convective diagonal at walls ("-convection.noslip.diagonal").
std::span<const sys_keyword_t> sys_wall_diagonals();

// ---- the words of a line -------------------------------------------------------------------

// The collected words of a "--system" line (without "-type" and "-name"),
// the type's model word last: the values of an option come only from the
// words the user wrote, never from the model word.
class sys_words_t {
 public:
  sys_words_t(const char* line, const std::vector<std::string>& args);
  const char* line() const { return line_; }
  bool at_end() const { return pos_ >= user_; }
  const char* next() { return args_[pos_++].c_str(); }
  const char* peek() const { return at_end() ? nullptr : args_[pos_].c_str(); }
  const char* model_word() const { return args_.empty() ? "" : args_.back().c_str(); }
  std::size_t remaining() const { return user_ - pos_; }

  // The next word; message 4 with `missing` at the end of the user's words.
  int word(const char** value, const char* missing);
  // A number, an int32, a number not below zero, a number above zero:
  // message 5 naming `option`
  // for a word that is none.
  int real(const char* option, double* value, const char* missing);
  int integer(const char* option, std::int32_t* value, const char* missing);
  int non_negative(const char* option, double* value, const char* missing);
  int positive(const char* option, double* value, const char* missing);
  // A keyword of `table`; message 5 naming `option` with `unknown` for any
  // other word.
  int keyword(const char* option, std::span<const sys_keyword_t> table, std::int32_t* code, const char* missing,
              const char* unknown);
  // The next item of a "-plot", "-table" or "-log" list, or null at the next
  // option (a word starting with '-') or the end.
  const char* next_item();

 private:
  const char* line_;
  const std::vector<std::string>& args_;
  std::size_t user_;
  std::size_t pos_ = 0;
};

// ---- defaults ----------------------------------------------------------------------------

// What a finite-volume system holds before its options are read: the solver
// in use, no variable set, relaxation map or PETSc solve of its own, neither
// frozen, Jacobi-relaxed nor testing its linear solver, and the limiter's
// Venkatakrishnan constant 5. A flow also has no viscous model yet, the
// analytic wall diagonal, both MLP constants 5 and its total energy as the
// fifth conserved value (r, r u, r v, r w, r E; the mixture sets its own).
void sys_ctor_defaults(system_t* system);
void sys_ctor_flow_defaults(system_t* system);

// ---- refusals at set-up ------------------------------------------------------------------

// Message 12 naming what the built kernels cannot run; 0.
int sys_ctor_refuse(const char* what);
// The implicit marches that make no sweep (implicit.lgs, implicit.ddadi)
// would never move the state, and the single pass keeps no increment set for
// the adaptive relaxation to scale: 1, or 0 after message 12.
int sys_ctor_check_march_sweeps();
int sys_ctor_check_single_pass_relaxation(const system_t* system);

// ---- the pseudo-time step ramp -------------------------------------------------------------

// The four values after "-time.step": start, steps, law, end.
int sys_ctor_read_ramp(sys_words_t& words, system_ramp_t* ramp);
// The ramp errors come before a model's scheme errors: a first walk over the
// words reads only the complete "-time.step" groups.
int sys_ctor_ramp_pre_pass(system_t* system, const char* line, const std::vector<std::string>& args);

// ---- plot, table and log items -------------------------------------------------------------

// A plot or table item of a model: keyword, plot code and variable text (a
// table heads its column with `table_text` where one is given).
struct sys_plot_item_t {
  const char* keyword;
  std::int32_t code;
  const char* text;
  const char* table_text = nullptr;
};
// An item that adds three (a vector) to a plot: the first carries the system
// name in its text and none of its own. Tables take no vectors.
struct sys_plot_group_t {
  const char* keyword;
  const char* first_format;  // the first item's text, "%s" the system name
  std::int32_t codes[3];
  const char* texts[3];
};
// A log column of a model beyond those every system offers: item, width
// of its number, quantity code and label.
struct sys_log_item_t {
  const char* item;
  int width;
  int code;
  const char* label;
};
struct sys_plot_items_t {
  std::span<const sys_plot_item_t> items;
  std::span<const sys_plot_group_t> groups;
  // An item that adds one per species of the gas mixture, each with the
  // species' name as its text (none when null).
  const char* species_keyword = nullptr;
  std::int32_t species_code = 0;
  std::span<const sys_log_item_t> logs = {};  // the model's own log columns
  const char* unknown_table = "unknown plot";  // the text for an unknown "-table" item
};

// The items after "-plot <plot>" and "-table <table>" up to the next option;
// an unknown one fails with message 5: "unknown plot", or for a table the
// model's text `items.unknown_table`.
int sys_ctor_parse_plot(sys_words_t& words, const system_t* system, const sys_plot_items_t& items);
int sys_ctor_parse_table(sys_words_t& words, const system_t* system, const sys_plot_items_t& items);
// The items after "-log <log>": the residual, time-step and PETSc columns
// every system offers ("minimal.timestep" and its places are the run's, and
// not offered with the single pass), and the model's own `logs`.
int sys_ctor_parse_log(sys_words_t& words, system_t* system, std::span<const sys_log_item_t> logs = {});

// ---- the options every flow system shares --------------------------------------------------

// When `option` (the word just read) is one of the shared options, reads its
// values into the system and sets *taken; otherwise leaves *taken false and
// reads nothing. The shared options: "-time.step", "-freeze",
// "-implicit.jacobi", "-test.linear.solver", "-cell.gradient",
// "-face.gradient", "-limiter", "-damp", "-damp.convection",
// "-damp.diffusion", "-relax", "-relax.adaptive", "-iteration.convergence",
// "-mlp.k", "-mlp.k1", "-mlp.k2", "-venka.k", "-plot", "-table", "-log".
int sys_ctor_common_option(sys_words_t& words, const char* option, system_t* system, const sys_plot_items_t& items,
                           bool* taken);

// The option pass of a flow system: the type's model word (the last word)
// sets system->viscous_model from `models`; then each user word is one of
// `models` (accepted, the type's word decides), "-convection.noslip.diagonal",
// "-rossow.delta" or a shared option. Any other word fails with message 5,
// "unknown token"; a model word missing from `models`, "missing system type".
int sys_flow_read_options(system_t* system, const char* line, const std::vector<std::string>& args,
                          std::span<const sys_keyword_t> models, const sys_plot_items_t& items);

// A frozen flow keeps its state, but a system that rides on it (a
// turbulence system) reads what the flow's passes leave: the face mass flux
// of its convective kernels and its local time step. The flow then takes
// both as a free flow does (its convective kernels run inside the rider's
// face kernels: a frozen flow has no face pass).
void sys_ctor_carry_riders(system_t* frozen_flow);

// ---- storage requests ----------------------------------------------------------------------

// Marks `count` slots of a storage table from `first` with `mark` (-1 and -2:
// an array of the zone's own, k >= 0: share slot k).
void sys_ctor_request(std::int32_t* table, int first, int count, std::int32_t mark = -1);
// Appends the slots to the exchange list of the packed states of the
// finite-volume designation; message 6 when memory runs out.
int sys_ctor_append_exchange(int first, int count);
// The geometry every finite-volume system reads, arrays of the zone's own:
// the cell centroids, volumes and volume weights, and every face slot.
void sys_ctor_request_geometry(solver_t* solver);
// The diamond weights of every face, for a flow system (viscous model 0 is
// inviscid in every flow's table) whose face gradient is the diamond's:
// only the viscous fluxes and their Jacobians read face gradients, so an
// inviscid flow needs none (on hexahedra about 570 bytes per cell).
void sys_ctor_request_face_weights(const system_t* system);

// The first cell slots of a system's variable sets (each as many slots as
// the system has equations) and the slot of the local time step.
struct sys_set_slots_t {
  std::int32_t q;
  std::int32_t time_step;
  std::int32_t rhs;
  std::int32_t linres;
  std::int32_t dq;
  std::int32_t jacobi;
  std::int32_t rkn;
  std::int32_t dt0;
  std::int32_t dt1;
};

// The state of `neq` equations and the sets the run needs, entered in the
// record (equation count, first slot, sets). A system requests nothing it
// will not use: a frozen system keeps no residual, increment or time step;
// the single pass keeps its residual and increment in PETSc; the linear
// residual is kept for "-test.linear.solver", a Jacobi set of its own for
// "-implicit.jacobi" (else the Jacobi set is the increment), the start state
// for the marches that update from it and the two earlier time levels with
// dual time stepping (every march, the single pass included).
void sys_ctor_request_sets(solver_t* solver, system_t* system, std::uint32_t neq, const sys_set_slots_t& slots);

// A gradient or limiter group: per-cell storage of the zone, exchanged with
// the halos except under the single pass (there a halo cell that reads its
// values recomputes them itself). A group already requested is left alone.
int sys_ctor_request_gradient_group(solver_t* solver, int first, int count);

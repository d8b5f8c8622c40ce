#pragma once
// The pack in windows. The pack of a stage (zone_PACK) expands the cells,
// fills the ghost cells from the boundary faces, then computes the node
// values and the cells' gradients and limiters; over the whole zone each of
// these four passes streams its arrays from memory again, since what the one
// before wrote no longer sits in the cache. In windows the pack walks the
// expanded cells in windows of consecutive cells, and after the expansion of
// a window runs the boundary faces, the nodes and the cells whose inputs
// that window completed: a step reads what a step shortly before it wrote.
//
// The window of an entity is the one after whose expansion its inputs are
// all final:
//   an expanded cell     its own window (cell / window_cells);
//   a boundary face      the latest of its expanded cells; the cell it writes
//                        (its ghost, never expanded) takes the face's window;
//   a node               the latest of the cells around it and, for a cell of
//                        them that is not expanded, of its first face's cells;
//   a cell's pack        the latest of the cell, the cells across its faces and
//                        the nodes of its faces.
// A cell or node that nothing in the pack writes is final from the start
// (window 0); the pack of a cell that is not expanded (a ghost's) runs in
// the last window, where every input is final. An entity may run in a later window than its own: a few
// entities ready before those beside them in their batch join their window,
// so that a batch is cut about once per window, and what reads them is
// placed by the window they run in. The plan cuts every role's batches into
// the runs of each window and lists them in order: per window its
// expansions, faces, nodes, cells.
// So each entity still runs once, its kernel on the same inputs as in the
// whole-zone pass, and the results are the same bit for bit, provided every
// kernel computes its entities from their own inputs alone, writes only
// their outputs and reads no output of its own role or of a later one: the
// selectors say which of their kernels do with each choice (zone_batch_t's
// `windowed`, zone_choose_windowed). The pack of a ghost runs after the
// packs of the cells of its window, whose packed values it may read.
//
// The systems of a zone run in their order in every window, role after
// role as the whole-zone pass runs them: an entity has one window for all
// of them (the latest over what any system's kernels of it read), so that a
// kernel may read what a system before its own wrote of the same entity in
// the same role or an earlier one (a turbulence system reads its flow's
// density, viscosity and velocity gradients of the same cell).
//
// The pack after which the next local time step reads the state as the
// pack leaves it may take that time step too (zone_sweep_pack_windows with
// `timestep`): the time step of an own cell reads, of what the pack writes,
// only the cell's expanded values, final after the cell's own window, and
// besides them the geometry of the cell's faces, which the cell's own pack
// (its gradients and limiters) reads too. So the own cells take it right
// after the call that packs them, where their faces are still in the cache
// (the expansions' calls where the pack packs no own cell). The plan allows
// it where every own cell is expanded by the pack.
//
// The pack between two stages of an iteration, whose next use of the state
// is the next stage's right-hand side, may also take the own faces' part of
// that right-hand side (zone_sweep_pack_windows with `faces`), where the
// system declares it (system_selectors_t::rhs_windowed): a face reads the
// expanded and packed values of its two cells, so it may run once both
// cells are packed, while they are still in the cache. A face with a halo
// cell reads the halo's packed values, which come from its owner after the
// pack: it runs after the exchange (faces_after). Each cell's right-hand
// side sums its faces' fluxes in face order; to keep every sum as it is,
// the faces run in face order: a face runs in no earlier window than the
// face before it, and once a face waits for the exchange, every later face
// waits too. The zone's faces with a halo cell follow those between two own
// cells (grid/uns_grid.h), so the windows take every face between two own
// cells and the boundary faces of a zone without halos; the right-hand
// sides equal the whole-zone pass's bit for bit. The right-hand side of a
// cell is cleared right before the first face run that adds to it, where the
// face then finds it in the cache; the cells no face run of the windows adds
// to are cleared before the windows.
//
// A plan is made for a zone of finite-volume systems every kernel of whose
// four roles was chosen for the windows, with one face pass, each ghost
// written by one boundary face and no cell both expanded and written by a
// face. It is made with the kernel choice and served only while the
// systems' batches of the four roles are those it was made from and the
// pack's designation holds those systems alone, in their order; the
// whole-zone pass serves every other case.
#include <cstdint>
#include <vector>

#include "zone/zone.h"

// Cells per window: the window's cells, faces and nodes stay in a core's
// share of the cache between its steps, also while the faces of the windows
// a cell-numbering bandwidth behind run beside them (smaller windows cost
// more calls: 256 cells read fewest lines from memory on boxes of 20k and
// 160k hexahedra and on tetrahedra).
inline constexpr std::uint32_t ZONE_PACK_WINDOW_CELLS = 256;

// The four roles of the pack, in the order a window runs them.
enum zone_pack_phase_e : std::uint8_t {
  ZONE_PACK_EXPAND = 0,    // cell role FPTR_CELL_XPND
  ZONE_PACK_BOUNDARY = 1,  // face role FPTR_FACE_BOUNDARY_CONDITION
  ZONE_PACK_NODES = 2,     // node role FPTR_NODE_PACK
  ZONE_PACK_CELLS = 3,     // cell role FPTR_CELL_PACK
  ZONE_PACK_PHASES = 4
};

// One kernel call of the plan: a piece of one of the role's batches of the
// plan's system `system`.
struct zone_pack_call_t {
  zone_kernel_f kernel;
  std::uint32_t first;
  std::uint32_t count;
  zone_pack_phase_e phase;
  std::uint32_t system;
};

// A system of the plan and the batches the plan was cut from.
struct zone_pack_system_t {
  system_t* system;
  std::vector<zone_batch_t> batches[ZONE_PACK_PHASES];  // the role batches
  std::vector<zone_batch_t> face_batches;  // the convective batches, where the plan takes the faces
};

// A run of own entities (faces whose right-hand side, cells whose time
// step a pack's windows take) before the plan's call `before_call`
// (calls.size(): after the last call).
struct zone_run_t {
  std::uint32_t first;
  std::uint32_t count;
  std::uint32_t before_call;
};

struct zone_pack_windows_t {
  std::vector<zone_pack_system_t> systems;  // the designation's systems, in its order
  std::uint32_t ncells, nnodes, nfaces;
  std::uint32_t windows;
  std::uint32_t window_cells;
  std::vector<zone_pack_call_t> calls;  // window after window
  // The own cells' time steps (of every system, in order), every own cell
  // once, each run after the first system's call that packs it (or expands
  // it); empty where some own cell is not expanded by the pack (no time step
  // in it).
  std::vector<zone_run_t> timestep_runs;
  // The own faces' right-hand side (of every system, in order), where the
  // systems declare it: the runs of the windows in the order they run, and
  // those after the halos' packed values came, in face order. Both empty
  // where the plan takes no faces.
  std::vector<zone_run_t> face_runs;
  std::vector<zone_run_t> faces_after;
  // The clearing of the right-hand sides of the cells of the system's
  // clearing group (cell group 0), each once: runs due before a call, in the
  // order of their calls (before_call 0: before the windows). Empty with the
  // face runs.
  std::vector<zone_run_t> rhs_clear_runs;
  std::vector<zone_cell_range_t> clear_group;  // the group the runs were made from
  std::uint32_t first_boundary = 0, halo_pairs = 0;  // the face classes the runs were cut for
};

// Makes the plan of the worker's zone for the systems of its designation
// (after the kernel choice), or drops the zone's plan where none can be
// made. Fails only when memory runs out.
success_t zone_pack_windows_build(zone_worker_t* worker, std::uint32_t window_cells);
void zone_pack_windows_release(zone_t* zone);

// The zone's plan if it serves the worker's pack (see above), else null.
const zone_pack_windows_t* zone_pack_windows_serving(const zone_worker_t* worker);

// The zone's plan if it serves the worker's pack and takes the own faces'
// right-hand side in its windows, else null.
const zone_pack_windows_t* zone_pack_windows_serving_faces(const zone_worker_t* worker);

// The pack's role and entity kind of a phase.
int zone_pack_phase_role(zone_pack_phase_e phase);

#pragma once
// Zones: the part of a cluster that one rank holds, with its grid, its value
// arrays (the stack), flag words, per-system kernel arrays and exchange
// lists; the list of the rank's zones; and the task context that every zone
// pass hands to its task and to the kernels the task calls.
#include <cstdint>

#include "core/global.h"
#include "core/kernel_forms.h"
#include "core/march.h"
#include "grid/uns_grid.h"
#include "zone/zone_fptr.h"
#include "zone/zone_slots.h"

struct system_t;
struct cluster_t;
struct eos_t;
struct molecular_t;
struct zone_worker_t;
struct fe_element_work_t;
struct str_grid_t;
struct zone_pack_windows_t;

inline constexpr std::uint32_t ZONE_CELL_PACK_SLOTS = 1588;  // SOLVER_CELL_SLOTS
inline constexpr std::uint32_t ZONE_NODE_PACK_SLOTS = 185;
inline constexpr std::uint32_t ZONE_FACE_PACK_SLOTS = 11;
inline constexpr std::uint32_t ZONE_FACE_GEOMETRY_SLOTS = 8;  // every zone has these
inline constexpr std::uint32_t ZONE_WORK_SLOTS = 1588;  // SOLVER_WORK_SLOTS
inline constexpr std::uint32_t ZONE_NONE = 0xFFFFFFFFu;  // failure value of zone_new

// The nodes as the geometry kernels address them.
using node_record_t = uns_node_t;

// An owned array whose element size is kept beside it.
struct zone_counted_t {
  std::uint64_t count;
  std::uint64_t elem_size;  // bytes from one element to the next
  void* data;
};

// Weights of one face edge for the diamond face gradient. Record p0 + e of a
// face whose node ring starts at list position p0 belongs to the edge from
// node e to node e + 1 (the last edge closes the ring).
struct face_edge_weight_t {
  double cell_0[3];  // the side of the face's first cell
  double cell_1[3];  // the side of its second cell
};

// One stored quantity of the stack: per entity e the double at
// base[e * stride]. The quantities of a slot run (a system's variable set,
// the geometry of a cell or a face) share one block, `stride` doubles per
// entity, so that the values of one entity sit side by side.
struct zone_field_t {
  double* base;
  std::uint32_t stride;
  double& operator[](std::uint32_t e) const { return base[static_cast<std::size_t>(e) * stride]; }
  explicit operator bool() const { return base != nullptr; }
  friend bool operator==(const zone_field_t&, const zone_field_t&) = default;
};

// Whether the n fields f[0..n) lie side by side in one row per entity, f[k]
// at offset k with f[0]'s stride: a kernel then finds an entity's row once
// for all of them.
inline bool zone_fields_side_by_side(const zone_field_t* const* f, std::uint32_t n)
{
  for (std::uint32_t k = 0; k < n; ++k)
    if (f[k]->stride != f[0]->stride || f[k]->base != f[0]->base + k) return false;
  return true;
}

// A block of the stack: `width` doubles per entity, entity after entity.
// The blocks of a system's variable sets are laid out as PETSc's blocked
// vectors and BAIJ rows expect them (block size = number of equations, the
// own cells first), so an implicit solve reads and writes them in place.
struct zone_block_t {
  double* data;
  std::uint32_t width;
  std::uint32_t first_slot;  // the slot of offset 0
  std::uint64_t entities;
  double* at(std::uint32_t e) const { return data + static_cast<std::size_t>(e) * width; }
};

// The value arrays of a zone, by slot, and its per-face table. Kernels reach
// them through the typed views of zone/zone_stack.h, never by bare slot
// numbers inside a loop.
struct zone_pack_record_t {
  zone_field_t cell[ZONE_CELL_PACK_SLOTS];
  zone_field_t node[ZONE_NODE_PACK_SLOTS];
  zone_field_t face[ZONE_FACE_PACK_SLOTS];
  // Work values of the kernels, per node or per face as their claim says.
  zone_field_t work[ZONE_WORK_SLOTS];
  std::uint32_t* face_orig;        // per face: its record in ".fac+32"
  std::uint32_t* face_cell_0;      // per face: first cell (own or halo)
  std::uint32_t* face_cell_1;      // per face: second cell (own, halo or ghost)
  // The nodes of face f are face_node_list[offset[f]] up to, not including,
  // face_node_list[offset[f + 1]] (3 or 4 of them): nfaces + 1 entries.
  std::uint32_t* face_node_offset;
  zone_block_t* blocks;            // the blocks the zone owns
  std::uint32_t nblocks;
};

// First position of face f's nodes in the face-node list, and their count.
inline std::uint32_t zone_face_node_first(const zone_pack_record_t& s, std::uint32_t f) { return s.face_node_offset[f]; }
inline std::uint32_t zone_face_node_count(const zone_pack_record_t& s, std::uint32_t f)
{
  return s.face_node_offset[f + 1] - s.face_node_offset[f];
}

// The 64-bit flags and the 32-bit type of a cell, node or face.
struct flag_word_t {
  std::uint64_t flags;
  std::uint32_t type;
};

// A batch: count consecutive entities from first that share one kernel and
// what the selector declared of it there: `windowed`, that it may run in the
// pack's windows (zone/zone_pack_windows.h, zone_choose_windowed).
struct zone_batch_t {
  zone_kernel_f kernel;
  std::uint32_t first;
  std::uint32_t count;
  bool windowed;
};

// The batches of one kernel role over the zone's entities, in entity order.
// Entities whose kernel does nothing are in no batch, so a role with nothing
// to do costs nothing per entity.
struct zone_batch_list_t {
  std::uint32_t count;
  std::uint32_t capacity;
  zone_batch_t* data;
};

// The kernels a system chose for the entities of one zone, as batches per
// role; its variable-set numbers, the zone's residual statistics of the
// system and its implicit operator in the zone.
struct zone_implicit_t;
struct kernel_array_set_t {
  zone_batch_list_t cell[FPTR_CELL_MAX];
  zone_batch_list_t face[FPTR_FACE_MAX];
  zone_batch_list_t node[FPTR_NODE_MAX];
  std::int32_t t[18];
  double residual_sum;
  double linres_sum;
  std::uint64_t residual_count;
  std::uint64_t linres_count;
  double residual_max;
  std::int32_t residual_max_orig;
  std::int32_t residual_max_cell;
  double residual_min;
  std::int32_t residual_min_orig;
  std::int32_t residual_min_cell;
  zone_implicit_t* implicit;  // the system's implicit operator in the zone (zone/zone_implicit.h), or null
};

// One run of a cell group: count cells from first, stepping by stride.
struct zone_cell_range_t {
  std::uint32_t first;
  std::uint32_t last;
  std::uint32_t count;
  std::int32_t stride;
};

// One exchange list of a zone: the zone's halo entities of one kind, grouped
// by the rank that owns them (in rank order; within a rank in increasing
// local index). The entries of rank r are lists[*].data[first .. first + count)
// with {first, count} = rank entry r.
struct zone_exchange_rank_t {
  std::uint32_t first;
  std::uint32_t count;
};
enum : int {
  ZONE_EXCHANGE_LOCAL = 0,         // the entity's index in this zone
  ZONE_EXCHANGE_REMOTE_INDEX = 1,  // its index in the owner's zone
  ZONE_EXCHANGE_REMOTE_ZONE = 2,   // the owner's zone on the owner rank
};
struct zone_exchange_t {
  zone_counted_t ranks;  // per rank of the designated communicator: zone_exchange_rank_t
  struct {
    std::uint64_t count;
    std::uint32_t* data;
  } lists[3];
};

struct zone_extreme_t {
  double value;
  std::int32_t cell;
  std::int32_t orig;
};

// Per Gauss point, the six finite-element families of a zone.
enum : int {
  ZONE_FE_SHAPE = 0,  // one entry per cell-node list entry
  ZONE_FE_DSHAPE_DX,
  ZONE_FE_DSHAPE_DY,
  ZONE_FE_DSHAPE_DZ,
  ZONE_FE_WEIGHT,  // one entry per cell
  ZONE_FE_RADIUS,
  ZONE_FE_FAMILIES
};
inline constexpr int ZONE_FE_GAUSS_POINTS = 8;

struct zone_doubles_t {
  std::uint64_t count;
  double* data;
};

// What a pack keeps of one state for the tasks that read it next (zone_PACK
// makes them where the loop asks for them): the cells' expansion, the own
// cells' local time steps, and the own faces of the pack's windows in the
// right-hand side. A cache serves while the zone's state version is the one
// it was made at.
enum zone_cache_e : std::uint8_t { ZONE_CACHE_EXPANSION, ZONE_CACHE_TIMESTEP, ZONE_CACHE_FACES, ZONE_CACHES };

struct zone_t {
  std::uint32_t index;
  std::int32_t grid_kind;  // 0 uniform, 1 structured, 2 unstructured
  std::uint32_t cluster;   // position of the cluster in its designation's list
  std::uint32_t part;
  std::uint32_t rank;
  zone_exchange_t exchange[3];
  std::uint32_t ncells;  // own, halo and ghost cells
  std::uint32_t nnodes;
  std::uint32_t nfaces;
  std::uint32_t nface_passes;
  union {
    uns_grid_t uns;
  } grid;
  // The structured storage of a zone of grid kind 1 (null for the other
  // kinds), made and released through the operations of zone_structured.h.
  str_grid_t* str;
  zone_pack_record_t stack;
  // Slots whose storage this zone allocated (the others are empty or shared).
  std::uint8_t own_cell[ZONE_CELL_PACK_SLOTS];
  std::uint8_t own_node[ZONE_NODE_PACK_SLOTS];
  std::uint8_t own_face[ZONE_FACE_PACK_SLOTS];
  std::uint8_t own_work[ZONE_WORK_SLOTS];
  node_record_t* nodes;                 // the grid's nodes
  double* node_xyz;                     // the grid's node coordinates, x, y, z per node
  const std::uint32_t* face_node_list;  // the grid's face-node list
  zone_counted_t diamond;               // face_edge_weight_t, one per face_node_list position
  // The inverse-distance weights of the node means, one per node_cell entry,
  // and the geometry they belong to (zone/zone_node_weights.h).
  zone_doubles_t node_weights;
  std::uint64_t node_weights_stamp;
  std::uint64_t geometry_stamp;  // raised by every geometry computation of the zone
  zone_counted_t cell_flags;            // flag_word_t per cell
  zone_counted_t node_flags;            // uint32 per node
  zone_counted_t face_flags;            // uint64 per face
  zone_counted_t kernels;               // kernel_array_set_t per system, at its global index
  zone_counted_t cell_groups;           // global_array_t of zone_cell_range_t per group
  zone_doubles_t fe_gauss[ZONE_FE_GAUSS_POINTS][ZONE_FE_FAMILIES];
  zone_field_t centroid_backup[3];
  zone_extreme_t minimal_timestep;
  zone_extreme_t maximal_eddy_viscosity;
  double totals[25];
  zone_counted_t bc_sums;  // 25 doubles per boundary condition
  double pcd_min, pcd_max;
  std::uint64_t pcd_selected;
  float* face_sensor;
  std::uint8_t* face_divider;
  // The pack's windows of the current kernel choice, or null
  // (zone/zone_pack_windows.h).
  zone_pack_windows_t* pack_windows;
  // The version of the state the zone's caches are made from: its cells'
  // states and its geometry. Whatever writes them raises it
  // (zone_state_changed).
  std::uint64_t state_version;
  // Per cache (zone_cache_e), the state version it was made at plus one;
  // 0 where there is none.
  std::uint64_t cache_made[ZONE_CACHES];
};


inline void zone_state_changed(zone_t* zone) { ++zone->state_version; }
inline void zone_cache_make(zone_t* zone, zone_cache_e cache) { zone->cache_made[cache] = zone->state_version + 1; }
inline void zone_cache_drop(zone_t* zone, zone_cache_e cache) { zone->cache_made[cache] = 0; }
[[nodiscard]] inline bool zone_cache_current(const zone_t* zone, zone_cache_e cache)
{
  return zone->cache_made[cache] == zone->state_version + 1;
}
// Whether the cache is current; it is gone either way (a cache that its
// reader consumes, such as a part of a sum).
[[nodiscard]] inline bool zone_cache_take(zone_t* zone, zone_cache_e cache)
{
  const bool current = zone_cache_current(zone, cache);
  zone_cache_drop(zone, cache);
  return current;
}

// The coordinates of node n of a zone.
inline double* zone_node_xyz(const zone_t* zone, std::uint32_t n) { return zone->node_xyz + 3 * std::size_t{n}; }

extern global_array_t g_zones;

int zone_init();
void zone_free();
std::uint32_t zone_count();
zone_t* zone_zone(std::uint32_t z);
// Appends a zone for part `part` of the cluster at position `cluster` of the
// rank's designation; its index, or ZONE_NONE after a message.
std::uint32_t zone_new(std::uint32_t cluster, std::uint32_t part, std::uint32_t rank);

// The context of one task call on one zone; zero when the task starts.
struct zone_worker_t {
  const char* task;  // the name of the running task, for failure messages
  eos_t* eos;
  molecular_t* molecular;
  std::int32_t designation;
  cluster_t* cluster;
  zone_t* zone;
  system_t* system;
  zone_pack_record_t* pack;  // the value arrays the kernels read: the zone's stack
  kernel_array_set_t* kernels;
  const march_stage_t* stage;  // the stage context of the updates: the loop's current stage
  void* user;
  std::uint32_t nsystems;
  std::uint32_t cell;
  std::uint32_t node;
  std::uint32_t face;
  const global_array_t* cell_group;
  std::uint32_t face_pass;
  std::uint32_t face_direction;  // family of a structured zone's faces: 0 i, 1 j, 2 k
  std::uint32_t kernel_cell_0;
  std::uint32_t kernel_cell_1;
  double normal[3];
  double* out_cell;
  double* out_cell_0;
  double* out_cell_1;
  double face_scalar;
  // What the selector running for the kernel choice declared of the kernel
  // it returns (zone_choose_windowed); the choice clears it before each call.
  bool chosen_windowed;
  // The transport speed a turbulence variable's convective face Jacobian
  // leaves for the row assembly (the positive part of its sum over the
  // faces of a cell goes onto the diagonal).
  double face_speed;
  // The element matrices and load of the current finite element, owned by
  // the finite-element assembly that fills them (null elsewhere).
  fe_element_work_t* fe;
  // Scratch of the kernels.
  double fe_face_shape[16];
  double fe_face_weight[4];
  double scratch[64];
};

// A selector's choice of a kernel that may run in the pack's windows: the
// kernel computes each of its entities from that entity's own inputs alone
// and writes that entity's outputs alone. In the pack's four roles (the cell
// expansion, the boundary condition, the node and the cell pack) its inputs
// are outputs of earlier roles or of its own entity in an earlier role; in
// the convective face role it computes a face's fluxes from the face's
// geometry and its two cells' expanded and packed values alone. A kernel
// returned without it keeps the whole-zone passes. Returns `kernel` (a
// selector asked without a context only returns it).
inline zone_kernel_f zone_choose_windowed(zone_worker_t* w, zone_kernel_f kernel)
{
  if (w) w->chosen_windowed = true;
  return kernel;
}

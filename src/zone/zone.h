#pragma once
// Zone records: the part of a cluster that one rank holds, and the task
// context that every zone pass hands to its callback and to the kernels the
// callback calls. Only the fields read so far are defined.
#include <cstdint>

struct system_t;

// One grid node: two older time levels of its coordinates, kept for moving
// grids, then the current coordinates.
struct node_record_t {
  double older[2][3];
  double xyz[3];
};

// Weights of one face edge for the diamond face gradient. Record p0 + e of a
// face whose node ring starts at list position p0 belongs to the edge from
// node e to node e + 1 (the last edge closes the ring).
struct face_edge_weight_t {
  double cell_0[3];  // the side of the face's first cell
  double cell_1[3];  // the side of its second cell
};

// An owned array whose element size is kept beside it.
struct zone_counted_t {
  std::uint64_t count;
  std::uint64_t elem_size;  // bytes from one element to the next
  void* data;
};

inline constexpr std::uint32_t ZONE_CELL_PACK_SLOTS = 1484;
inline constexpr std::uint32_t ZONE_NODE_PACK_SLOTS = 185;

// Where the kernels of a task find the value arrays of the current zone: one
// array of doubles per variable slot, indexed by cell or by node, and the
// node ring of every face.
struct zone_pack_record_t {
  double* const* cell_table;                 // a second table of cell arrays by slot
  double* cell[ZONE_CELL_PACK_SLOTS];        // cell arrays by slot
  double* node[ZONE_NODE_PACK_SLOTS];        // node arrays by slot
  const std::uint32_t* face_node_first;      // per face: first position in face_node_list
  const std::uint32_t* face_node_count;      // per face: number of nodes in its ring
};

struct zone_t {
  std::uint32_t index;
  std::uint32_t ncells;
  std::uint32_t nnodes;
  std::uint32_t nfaces;
  node_record_t* nodes;            // nnodes records
  std::uint32_t* face_node_list;   // the node rings of all faces, one after another
  zone_counted_t diamond;          // face_edge_weight_t records, one per face_node_list position
  zone_pack_record_t stack;
};

// The context of one task call on one zone.
struct zone_worker_t {
  std::int32_t designation;
  zone_t* zone;
  system_t* system;           // the current system
  zone_pack_record_t* pack;   // the value arrays the kernels read
  void* user;                 // the pass's argument
  std::uint32_t nsystems;
  std::uint32_t cell;         // current cell
  std::uint32_t node;         // current node
  std::uint32_t face;         // current face
};

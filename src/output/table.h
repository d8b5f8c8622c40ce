#pragma once
// Output tables ("--table"): flow values sampled along a ray, along the cut
// of a boundary by a plane, or over a boundary, written to one text file.
// The solver driver samples each zone into rows (the leading coordinates,
// then one value per column) through a sampler; the rows of all zones are
// gathered on the master, which writes the file in cluster and part order.
//
// File "<prefix>[-t<counter>].tbl" (a folder prefix takes the table's name).
// Every cell is two blanks and a 21-wide right-aligned text, numbers
// "%+.14e"; every line ends in two blanks and a newline.
// Vertical (new file each time): "#  " + 21 dashes per column; "#  " + x y
// z [l] and the column variables; "#  " + empty cells and the column system
// names; the dashes again; then "   " + one line per point.
// Horizontal (appended): per cluster, one line per leading coordinate and
// one per column, "# " + its name in "%21s ", then its value at every point.
#include <cstdint>
#include <string>
#include <vector>

#include "output/plot.h"

struct zone_worker_t;

enum table_method_e : int { TABLE_NONE = 0, TABLE_PLANE_BC = 1, TABLE_RAY = 2, TABLE_BC = 3 };

// The sampled rows of one zone: whole rows of table_leading + columns values,
// and optionally two sort keys per row (the samplers give them), by which
// the rows of a cluster are ordered in the file whatever its partition.
struct table_zone_rows_t {
  std::uint32_t cluster;  // position of the zone's cluster
  std::uint32_t part;
  std::vector<double> rows;
  std::vector<double> keys;
};

struct output_table_t {
  std::string name;
  std::uint32_t id;
  std::uint32_t idx;
  std::string prefix;
  std::int32_t interval;
  std::int32_t sequential;
  std::int32_t horizontal;
  double point[3];
  double vector[3];
  std::uint16_t bc;  // 65535: none
  std::int32_t method;
  std::vector<plot_variable_t> columns;
  std::int32_t last;
  // Rows the zones of this rank sampled for the output in progress; the
  // table pass writes and clears them.
  std::vector<table_zone_rows_t> sampled;
};

int system_table_init();
void system_table_free();
std::uint32_t table_count();
output_table_t* table_get(std::uint32_t index);
// Registers the name (kind UNIQUE_TABLE) and appends the table; null after the registry's message.
output_table_t* system_table_ctor(std::uint32_t id, const char* name, const char* prefix, int interval, int sequential,
                                  int horizontal, const double point[3], const double vector[3], std::uint16_t bc,
                                  int method);

// Appends one column (an unbound item, as plot_variable_make builds it).
// 1, or 0 after message 6.
int system_table_add_column(output_table_t* table, int code, int system, const char* quantity,
                            const char* system_name);

// Leading values of a row: x y z, and l for a ray.
std::uint32_t table_leading(const output_table_t& table);
// The table file's name for an output counter.
std::string table_file_name(const output_table_t& table, long counter);

// Collective over the own designation: gathers every rank's rows on the
// master, which writes the table file (under a temporary name, renamed when
// complete). The agreed flag: 0 after message 14 or 17 on the master.
int table_write(const output_table_t& table, long counter, const std::vector<table_zone_rows_t>& mine);

// Samples the worker's zone into rows (appended to *rows), by the table's
// method, with every column's value from uns_node_value (columns bound).
// The rows are keyed so that the file lists a cluster's samples along the
// ray (by the ray parameter), by boundary face and edge, or by node number:
// - ray: every face with an own cell that the ray crosses, once (a face
//   between two parts only by the part of lower number): the crossing, the
//   ray parameter and the columns weighted by the inverse distances to the
//   crossed triangle's corners (the face centre carrying the nodes' mean);
// - plane.bc: every edge of the boundary faces of the table's condition
//   that the plane crosses: the crossing and the columns interpolated along
//   the edge (an edge in the plane gives its midpoint);
// - bc: every node of those faces once, with the columns at the node.
// A zone of another grid kind samples nothing. Always 1.
int system_table_sample_zone(const zone_worker_t* worker, const output_table_t& table, table_zone_rows_t* rows);

// Calls task(table, argument) for every table in order; the AND of the
// results, agreed over the own designation. Collective.
using table_task_f = int (*)(output_table_t* table, void* argument);
int system_table_pass(table_task_f task, void* argument);

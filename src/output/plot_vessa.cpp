/*
 * Writes one zone as a pair of binary files, the grid and the plotted values at its nodes, which a
 * reader matches by node index. Both writers open the output, put down the same head, then a
 * record of counts that sizes what follows, and end with a commit that decides the return value.
 * Short records are framed by marker pairs around the values, while the per-face and per-cell
 * tables are built in memory with their frames already inside.
 */
#include "output/plot_vessa.h"

#include <algorithm>
#include <vector>

#include "core/bc_list.h"
#include "output/output_file.h"
#include "output/plot.h"
#include "output/plot_node_share.h"
#include "zone/zone.h"

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::size_t kNameWidth = 80;

// One record of unsigned values.
void record(output_file_t& f, const std::uint32_t* values, std::size_t count)
{
  f.marker();
  for (std::size_t k = 0; k < count; ++k) f.uint(values[k]);
  f.marker();
}

// Appends one record of unsigned values, framed by its length, to a
// section written in one piece: the same bytes as record(), without a seek
// back to the opening marker per entry.
void frame(std::vector<std::uint32_t>* section, const std::uint32_t* values, std::uint32_t count)
{
  // The frame length is in bytes: 7 values of 4 bytes give 28 before and after them.
  section->push_back(4 * count);
  section->insert(section->end(), values, values + count);
  section->push_back(4 * count);
}

void write_head(output_file_t& f)
{
  f.marker();
  f.padded("VESSA-G", 10);
  f.marker();
  // 50462976 is 0x03020100, so a little-endian machine stores the bytes 0 1 2 3 and a reader can
  // tell the order from them.
  const std::uint32_t order[3] = {50462976u, 4, 8}, version[2] = {1, 0};
  record(f, order, 3);
  record(f, version, 2);
}

}  // namespace

int uns_vessa_grid_write(const std::string& path, const zone_t* zone, int include_neig, output_staged_t* staged)
{
  const uns_grid_t& g = zone->grid.uns;
  output_file_t f(path, FILE_BINARY, 4, 8, 4);
  if (!f.ok()) return 0;
  write_head(f);
  // include_neig changes only the last count; the cell records below still cover all ncells.
  const std::uint32_t counts[5] = {bc_count(), zone->nnodes, zone->ncells, zone->nfaces,
                                   include_neig ? g.build.idx_last_neig : g.build.idx_last_own};
  record(f, counts, 5);
  f.marker();
  for (std::uint32_t b = 0; b < bc_count(); ++b) f.padded(bc_get(b)->name, kNameWidth);
  f.marker();
  f.marker();
  f.reals(zone->node_xyz, 3 * std::size_t{zone->nnodes});
  f.marker();
  std::vector<std::uint32_t> section;
  // Nine words per face: 7 values and 2 lengths. The cell table reuses the buffer at 8 words per
  // cell.
  section.reserve(9 * std::size_t{zone->nfaces});
  for (std::uint32_t face = 0; face < zone->nfaces; ++face) {
    std::uint32_t entry[7] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone};
    const std::uint32_t first = zone_face_node_first(zone->stack, face), n = zone_face_node_count(zone->stack, face);
    std::copy_n(zone->face_node_list + first, n, entry);
    if (n < 4) entry[n] = entry[n - 1];
    const std::uint32_t c0 = zone->stack.face_cell_0[face], c1 = zone->stack.face_cell_1[face];
    // Only a ghost as second cell gives a boundary index. The range test comes before the cell is
    // read, and a negative bc_index leaves kNone.
    if (c1 >= g.build.idx_last_neig && c1 < zone->ncells && g.cell.data[c1].bc_index >= 0)
      entry[4] = static_cast<std::uint32_t>(g.cell.data[c1].bc_index);
    entry[5] = c0;
    entry[6] = c1;
    frame(&section, entry, 7);
  }
  f.uints(section);
  section.clear();
  for (std::uint32_t c = 0; c < zone->ncells; ++c) {
    // One slot more than is written: with 6 faces the repeat lands in entry[6] and is dropped,
    // with 4 it fills entry[4] and entry[5] stays kNone.
    std::uint32_t entry[7] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone};
    const uns_cell_t& cell = g.cell.data[c];
    const std::uint32_t n = std::min<std::uint32_t>(cell.cell_face_count, 6);
    std::copy_n(g.cell_face.data + cell.cell_face_first, n, entry);
    if (n > 0) entry[n] = entry[n - 1];
    frame(&section, entry, 6);
  }
  f.uints(section);
  return f.commit(staged);
}

int uns_vessa_solution_write(const zone_worker_t* worker, const plot_t* plot, const std::string& path,
                             output_staged_t* staged)
{
  const zone_t* zone = worker->zone;
  output_file_t f(path, FILE_BINARY, 4, 8, 4);
  if (!f.ok()) return 0;
  write_head(f);
  const std::uint32_t counts[2] = {static_cast<std::uint32_t>(plot->variables.size()), zone->nnodes};
  record(f, counts, 2);
  f.marker();
  for (const plot_variable_t& item : plot->variables) f.padded(item.text, kNameWidth);
  f.marker();
  const std::size_t nitems = plot->variables.size();
  std::vector<double> values(std::size_t{zone->nnodes} * nitems), column;
  for (std::size_t k = 0; k < nitems; ++k) {
    plot_zone_values(worker, plot, k, &column);
    // Turns item columns into node rows: with 3 items, item 1 of node 2 goes to 2 * 3 + 1 = 7.
    for (std::uint32_t n = 0; n < zone->nnodes; ++n) values[n * nitems + k] = column[n];
  }
  f.marker();
  f.reals(values.data(), values.size());
  f.marker();
  return f.commit(staged);
}

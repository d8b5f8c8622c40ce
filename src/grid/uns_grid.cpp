/*
 * Sets up and frees a zone's grid and derives the offset arrays of its cell_face and node_cell
 * lists. uns_grid_offsets runs after the records and lists are filled; it puts a list's runs into
 * entity order where needed and then sums the counts. The grid owns its arrays through malloc and
 * free, so whatever fills them has to allocate the same way.
 */
#include "grid/uns_grid.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

void release_list(uns_list_t* list)
{
  std::free(list->data);
  std::free(list->offset);
  list->data = list->offset = nullptr;
  list->nelements = 0;
}

// Whether the runs of the entities lie one after the other from entry 0 and
// fill the list.
template <typename T>
bool runs_in_order(const uns_array_t<T>& entities, std::uint32_t T::*first, std::uint32_t T::*count,
                   const uns_list_t& list)
{
  // Counts 2, 3 need firsts 0, 2 and a list of 5 entries. A gap, an overlap or left-over entries
  // make the check fail and lead to a rewrite.
  std::uint64_t next = 0;
  for (std::uint64_t e = 0; e < entities.nelements; ++e) {
    if (entities.data[e].*first != next) return false;
    next += entities.data[e].*count;
  }
  return next == list.nelements;
}

// The list rewritten with the runs in entity order, the records' first
// entries moved with them.
template <typename T>
int put_runs_in_order(uns_array_t<T>* entities, std::uint32_t T::*first, std::uint32_t T::*count, uns_list_t* list)
{
  std::uint64_t total = 0;
  for (std::uint64_t e = 0; e < entities->nelements; ++e) total += entities->data[e].*count;
  // At least one entry is requested, because malloc(0) may return null and would then look like a
  // lack of memory.
  auto* data = static_cast<std::uint32_t*>(std::malloc((total > 0 ? total : 1) * sizeof(std::uint32_t)));
  if (!data) return 0;
  std::uint32_t next = 0;
  for (std::uint64_t e = 0; e < entities->nelements; ++e) {
    T& rec = entities->data[e];
    // The copy has to come before first is overwritten, as it still needs the run's old place. The
    // old list is freed only after the last run has been copied.
    std::memcpy(data + next, list->data + rec.*first, std::size_t{rec.*count} * sizeof(std::uint32_t));
    rec.*first = next;
    next += rec.*count;
  }
  std::free(list->data);
  list->data = data;
  list->nelements = total;
  return 1;
}

// The member pointers let one body serve cells and nodes. If the second allocation fails, a
// rewritten list stays valid, since its records were moved with it.
template <typename T>
int list_offsets(uns_array_t<T>* entities, std::uint32_t T::*first, std::uint32_t T::*count, uns_list_t* list)
{
  if (!runs_in_order(*entities, first, count, *list) && !put_runs_in_order(entities, first, count, list)) return 0;
  auto* offset = static_cast<std::uint32_t*>(std::malloc((entities->nelements + 1) * sizeof(std::uint32_t)));
  if (!offset) return 0;
  std::uint32_t next = 0;
  for (std::uint64_t e = 0; e < entities->nelements; ++e) {
    offset[e] = next;
    next += entities->data[e].*count;
  }
  offset[entities->nelements] = next;
  std::free(list->offset);
  list->offset = offset;
  return 1;
}

template <typename T>
void release_array(uns_array_t<T>* a)
{
  std::free(a->data);
  a->data = nullptr;
  a->nelements = 0;
}

}  // namespace

int uns_zone_grid_init(uns_grid_t* grid)
{
  // Null pointers and zero counts let uns_zone_grid_free run on a grid that was never filled.
  std::memset(grid, 0, sizeof(*grid));
  grid->cell.elem_size = sizeof(uns_cell_t);
  grid->node.elem_size = sizeof(uns_node_t);
  return 1;
}

int uns_grid_offsets(uns_grid_t* grid)
{
  return list_offsets(&grid->cell, &uns_cell_t::cell_face_first, &uns_cell_t::cell_face_count, &grid->cell_face) &&
         list_offsets(&grid->node, &uns_node_t::node_cell_first, &uns_node_t::node_cell_count, &grid->node_cell);
}

// Pointers are cleared after release, so a second call does nothing more. The build bounds and the
// span box keep their values.
void uns_zone_grid_free(uns_grid_t* grid)
{
  release_array(&grid->cell);
  release_array(&grid->node);
  std::free(grid->node_xyz);
  grid->node_xyz = nullptr;
  release_list(&grid->cell_cell);
  release_list(&grid->cell_face);
  release_list(&grid->cell_node);
  release_list(&grid->face_node);
  release_list(&grid->node_face);
  release_list(&grid->node_cell);
  std::free(grid->faces.bc);
  grid->faces = {};
}

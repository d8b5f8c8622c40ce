#include "grid/uns_grid.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

void release_list(uns_list_t* list)
{
  std::free(list->data);
  list->data = nullptr;
  list->nelements = 0;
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
  std::memset(grid, 0, sizeof(*grid));
  grid->cell.elem_size = sizeof(uns_cell_t);
  grid->node.elem_size = sizeof(uns_node_t);
  return 1;
}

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

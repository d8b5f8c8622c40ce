#include "zone/uns_input.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/kavex.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/system_list.h"
#include "grid/uns_cell.h"
#include "zone/zone.h"

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::uint32_t kGhostMark = 1001;  // node of a selected boundary face
constexpr std::uint64_t kListLimit = 0xFFFFFFFFull;
constexpr std::size_t kChunkRecords = 1 << 14;

struct cel_rec_t {
  std::uint32_t node[8];
};
struct bnd_rec_t {
  std::uint32_t node[4];
  std::uint32_t patch;
};
struct vrt_rec_t {
  double xyz[3];
};
struct fac_rec_t {
  std::uint32_t node[4];
  std::uint32_t cell[2];
};
static_assert(sizeof(cel_rec_t) == 32 && sizeof(bnd_rec_t) == 20 && sizeof(fac_rec_t) == 24);

// A grid file read with checked operations; every failure is reported with
// the file's path.
class grid_file {
 public:
  grid_file() = default;
  grid_file(const grid_file&) = delete;
  grid_file& operator=(const grid_file&) = delete;
  ~grid_file()
  {
    if (file_) std::fclose(file_);
  }

  int open(const std::string& path, bool text = false)
  {
    path_ = path;
    file_ = file_fopen_regular(path.c_str(), text ? "r" : "rb");
    if (!file_) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, file_open_read_message(), path_.c_str());
      return 0;
    }
    return 1;
  }

  // Number of whole records; a trailing partial record is never read.
  int records(std::uint64_t record_size, std::uint64_t* n)
  {
    if (std::fseek(file_, 0, SEEK_END) != 0) return fail(20);
    const long size = std::ftell(file_);
    if (size < 0 || std::fseek(file_, 0, SEEK_SET) != 0) return fail(20);
    *n = static_cast<std::uint64_t>(size) / record_size;
    return 1;
  }

  int seek(std::uint64_t offset)
  {
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return fail(21);
    return 1;
  }

  int read(void* data, std::size_t size, std::size_t count)
  {
    if (count > 0 && std::fread(data, size, count, file_) != count) return fail(16);
    return 1;
  }

  // Calls fn(index, record) for records [begin, end), read in chunks.
  template <typename Rec, typename Fn>
  int walk(std::uint64_t begin, std::uint64_t end, Fn fn)
  {
    if (!seek(begin * sizeof(Rec))) return 0;
    std::vector<Rec> chunk(kChunkRecords);
    for (std::uint64_t i = begin; i < end;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkRecords, end - i));
      if (!read(chunk.data(), sizeof(Rec), n)) return 0;
      for (std::size_t k = 0; k < n; ++k, ++i)
        if (!fn(i, chunk[k])) return 0;
    }
    return 1;
  }

  std::FILE* file() { return file_; }
  const char* path() const { return path_.c_str(); }

 private:
  int fail(unsigned long code)
  {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, code, path_.c_str());
    return 0;
  }
  std::FILE* file_ = nullptr;
  std::string path_;
};

int out_of_memory(std::size_t bytes)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), bytes);
  return 0;
}

int list_overflow(const char* name)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 56, name);
  return 0;
}

template <typename T>
T* allocate(std::uint64_t n)
{
  if (n == 0) return nullptr;
  return static_cast<T*>(std::calloc(n, sizeof(T)));
}

int alloc_list(uns_list_t* list, std::uint64_t n)
{
  list->data = allocate<std::uint32_t>(n);
  if (n > 0 && !list->data) return out_of_memory(n * sizeof(std::uint32_t));
  list->nelements = n;
  return 1;
}

// Work arrays over the whole grid; after numbering they hold the local
// number of every selected entity, kNone for the others.
struct work_t {
  std::uint64_t ncells = 0, nbnd = 0, nnodes = 0, nfaces = 0;
  std::vector<std::uint32_t> cell_level;
  std::vector<std::uint32_t> bnd_level;
  std::vector<std::uint32_t> node_mark;
  std::vector<std::int32_t> patch_map;
  std::vector<std::uint32_t> node_counts;  // ".cnt+32", finite elements only
};

bool prism_in_cgns_layout(const std::uint32_t r[8])
{
  return uns_cell_runs(r) == 6 && r[5] == r[6] && r[6] == r[7];
}

int check_cell_nodes(const grid_file& f, const cel_rec_t& r, std::uint64_t nnodes)
{
  for (std::uint32_t n : r.node)
    if (n >= nnodes) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 39, f.path(), static_cast<long>(n) + 1);
      return 0;
    }
  return 1;
}

int check_bnd_nodes(const grid_file& f, const bnd_rec_t& r, std::uint64_t nnodes)
{
  for (std::uint32_t n : r.node)
    if (n >= nnodes) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 40, f.path(), static_cast<long>(n) + 1);
      return 0;
    }
  return 1;
}

void mark_unmarked(std::vector<std::uint32_t>& marks, const std::uint32_t* nodes, int n, std::uint32_t value)
{
  for (int k = 0; k < n; ++k)
    if (marks[nodes[k]] == 0) marks[nodes[k]] = value;
}

// Patch names: the first word of every line of ".nam+32" must name a
// boundary condition of the input.
int read_patches(const std::string& prefix, work_t* w)
{
  grid_file nam;
  if (!nam.open(prefix + ".nam+32", true)) return 0;
  std::uint64_t lines = 0;
  for (int ch; (ch = std::fgetc(nam.file())) != EOF;)
    if (ch == '\n') ++lines;
  if (std::ferror(nam.file()) || !nam.seek(0)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, nam.path());
    return 0;
  }
  w->patch_map.assign(lines, -1);
  char line[1024];
  for (std::uint64_t i = 0; i < lines; ++i) {
    if (!std::fgets(line, sizeof(line), nam.file())) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, nam.path());
      return 0;
    }
    // A longer line continues into the next read: drop the rest of it.
    if (!std::strchr(line, '\n'))
      for (int ch; (ch = std::fgetc(nam.file())) != EOF && ch != '\n';) {
      }
    char name[128];
    if (std::sscanf(line, "%127s", name) != 1) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 26, nam.path());
      return 0;
    }
    for (std::uint32_t b = 0; b < bc_count() && w->patch_map[i] < 0; ++b)
      if (std::strcmp(bc_get(b)->name, name) == 0) w->patch_map[i] = static_cast<std::int32_t>(b);
    if (w->patch_map[i] < 0) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 37, name);
      return 0;
    }
  }
  return 1;
}

int read_node_counts(const std::string& prefix, work_t* w)
{
  grid_file cnt;
  if (!cnt.open(prefix + ".cnt+32")) return 0;
  std::uint64_t n = 0;
  if (!cnt.records(4, &n)) return 0;
  if (n != w->nnodes) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 20, cnt.path());
    return 0;
  }
  w->node_counts.resize(n);
  return cnt.read(w->node_counts.data(), 4, n);
}

// Cell selection: own cells, halo layers, the boundary faces near them and
// the cells behind those faces.
struct selection_t {
  grid_file& cel;
  grid_file& bnd;
  work_t& w;
  std::uint32_t first, last, levels;

  int own_cells()
  {
    return cel.walk<cel_rec_t>(first, std::uint64_t{last} + 1, [&](std::uint64_t c, const cel_rec_t& r) {
      if (!check_cell_nodes(cel, r, w.nnodes)) return 0;
      w.cell_level[c] = 1;
      mark_unmarked(w.node_mark, r.node, 8, 1);
      return 1;
    });
  }

  // Layer v: odd layers take the vertex neighbours of the layers up to v - 2,
  // even layers the face neighbours of everything selected so far.
  int layer(std::uint32_t v)
  {
    std::vector<cel_rec_t> added;
    int ok = cel.walk<cel_rec_t>(0, w.ncells, [&](std::uint64_t c, const cel_rec_t& r) {
      if (!check_cell_nodes(cel, r, w.nnodes)) return 0;
      if (w.cell_level[c] != 0) return 1;
      bool take = false;
      if (v % 2 == 1) {
        for (std::uint32_t n : r.node) {
          const std::uint32_t m = w.node_mark[n];
          if (m >= 1 && m <= v - 2) take = true;
        }
      } else {
        take = uns_input_check_common_face(w.node_mark.data(), 8, r.node);
      }
      if (take) {
        w.cell_level[c] = v;
        added.push_back(r);
      }
      return 1;
    });
    for (const cel_rec_t& r : added) mark_unmarked(w.node_mark, r.node, 8, v);
    return ok;
  }

  int boundary_faces()
  {
    const std::uint32_t level = levels + 2;
    std::vector<bnd_rec_t> selected;
    int ok = bnd.walk<bnd_rec_t>(0, w.nbnd, [&](std::uint64_t b, const bnd_rec_t& r) {
      if (!check_bnd_nodes(bnd, r, w.nnodes)) return 0;
      bool all = true, touches_own = false;
      for (std::uint32_t n : r.node) {
        if (w.node_mark[n] == 0) all = false;
        if (w.node_mark[n] == 1) touches_own = true;
      }
      if (all || touches_own) {
        w.bnd_level[b] = level;
        selected.push_back(r);
      }
      return 1;
    });
    for (const bnd_rec_t& r : selected)
      for (std::uint32_t n : r.node) w.node_mark[n] = kGhostMark;
    return ok;
  }

  // A boundary face seen by the zone brings the cell behind it, even when no
  // halo layer reached that cell.
  int ghost_owners()
  {
    const std::uint32_t level = levels + 2;
    std::vector<cel_rec_t> added;
    int ok = cel.walk<cel_rec_t>(0, w.ncells, [&](std::uint64_t c, const cel_rec_t& r) {
      if (w.cell_level[c] != 0) return 1;
      if (uns_input_check_common_face_ghost(w.node_mark.data(), 8, r.node)) {
        w.cell_level[c] = level;
        added.push_back(r);
      }
      return 1;
    });
    for (const cel_rec_t& r : added) mark_unmarked(w.node_mark, r.node, 8, level);
    return ok;
  }

  int run()
  {
    if (!own_cells()) return 0;
    for (std::uint32_t v = 2; v <= levels + 1; ++v)
      if (!layer(v)) return 0;
    return boundary_faces() && ghost_owners();
  }
};

// Marked nodes in file order take provisional local numbers (the cells renumber
// them once their node lists are read); their coordinates go
// through the cluster's transform.
int read_nodes(grid_file& vrt, work_t& w, uns_grid_t* grid, const transform_t* transform)
{
  std::uint64_t n = 0;
  for (std::uint32_t m : w.node_mark)
    if (m != 0) ++n;
  grid->node.data = allocate<uns_node_t>(n);
  grid->node_xyz = allocate<double>(3 * n);
  if (n > 0 && !(grid->node.data && grid->node_xyz)) return out_of_memory(n * (sizeof(uns_node_t) + 3 * sizeof(double)));
  grid->node.nelements = n;
  std::uint32_t next = 0;
  return vrt.walk<vrt_rec_t>(0, w.nnodes, [&](std::uint64_t i, const vrt_rec_t& r) {
    if (w.node_mark[i] == 0) {
      w.node_mark[i] = kNone;
      return 1;
    }
    uns_node_t& node = grid->node.data[next];
    node.orig = static_cast<std::uint32_t>(i);
    node.owner_index = node.owner_zone = node.owner_rank = kNone;
    double* xyz = grid->node_xyz + 3 * std::size_t{next};
    std::memcpy(xyz, r.xyz, 3 * sizeof(double));
    numutil_affine_apply(transform, xyz);
    w.node_mark[i] = next++;
    return 1;
  });
}

// Own cells first (in file order), then the halo cells, then one ghost cell
// per selected boundary face.
int number_cells(work_t& w, uns_grid_t* grid, std::uint32_t first, std::uint32_t last)
{
  const std::uint32_t own = last - first + 1;
  std::uint64_t halo = 0, ghosts = 0;
  for (std::uint64_t c = 0; c < w.ncells; ++c)
    if (w.cell_level[c] != 0 && (c < first || c > last)) ++halo;
  for (std::uint32_t b : w.bnd_level)
    if (b != 0) ++ghosts;
  const std::uint64_t total = own + halo + ghosts;
  if (total >= kListLimit) return list_overflow("cell-node");
  grid->build.idx_last_own = own;
  grid->build.idx_last_neig = static_cast<std::uint32_t>(own + halo);
  grid->cell.data = allocate<uns_cell_t>(total);
  if (!grid->cell.data) return out_of_memory(total * sizeof(uns_cell_t));
  grid->cell.nelements = total;

  std::uint32_t next_halo = own;
  for (std::uint64_t c = 0; c < w.ncells; ++c) {
    if (w.cell_level[c] == 0) {
      w.cell_level[c] = kNone;
      continue;
    }
    const std::uint32_t local = (c >= first && c <= last) ? static_cast<std::uint32_t>(c - first) : next_halo++;
    w.cell_level[c] = local;
    grid->cell.data[local].orig = static_cast<std::uint32_t>(c);
  }
  std::uint32_t next_ghost = grid->build.idx_last_neig;
  for (std::uint64_t b = 0; b < w.nbnd; ++b) {
    if (w.bnd_level[b] == 0) {
      w.bnd_level[b] = kNone;
      continue;
    }
    w.bnd_level[b] = next_ghost;
    grid->cell.data[next_ghost++].orig = static_cast<std::uint32_t>(w.ncells + b);
  }
  for (std::uint64_t c = 0; c < total; ++c) {
    uns_cell_t& cell = grid->cell.data[c];
    cell.owner_index = cell.owner_zone = cell.owner_rank = kNone;
    cell.petsc_local = cell.petsc_global = kNone;
    cell.bc_index = UNS_BC_NONE;
  }
  return 1;
}

// The distinct nodes of a record as runs of equal neighbouring slots, in
// local numbers.
std::uint32_t runs_of(const std::uint32_t* slots, int n, const std::vector<std::uint32_t>& local, std::uint32_t* out)
{
  std::uint32_t count = 0;
  for (int k = 0; k < n; ++k) {
    const std::uint32_t v = local[slots[k]];
    if (k == 0 || v != out[count - 1]) out[count++] = v;
  }
  return count;
}

// Cell-node and node-cell lists: cells in file order, then the ghost cells
// with the nodes of their boundary faces.
struct node_lists_t {
  std::vector<std::uint32_t> cell_nodes;   // per local cell: 8 slots of runs
  std::vector<std::uint8_t> cell_nruns;    // per local cell
  std::vector<std::uint32_t> file_order;   // local cells in file order
};

int read_cell_nodes(grid_file& cel, grid_file& bnd, work_t& w, uns_grid_t* grid, node_lists_t* lists)
{
  const std::uint64_t ncells = grid->cell.nelements;
  lists->cell_nodes.assign(ncells * 8, 0);
  lists->cell_nruns.assign(ncells, 0);
  lists->file_order.reserve(ncells);
  int ok = cel.walk<cel_rec_t>(0, w.ncells, [&](std::uint64_t c, const cel_rec_t& r) {
    const std::uint32_t local = w.cell_level[c];
    if (local == kNone) return 1;
    if (!check_cell_nodes(cel, r, w.nnodes)) return 0;
    lists->cell_nruns[local] =
        static_cast<std::uint8_t>(runs_of(r.node, 8, w.node_mark, &lists->cell_nodes[std::size_t{local} * 8]));
    lists->file_order.push_back(local);
    return 1;
  });
  if (!ok) return 0;
  const std::uint64_t npatches = w.patch_map.size();
  return bnd.walk<bnd_rec_t>(0, w.nbnd, [&](std::uint64_t b, const bnd_rec_t& r) {
    const std::uint32_t local = w.bnd_level[b];
    if (local == kNone) return 1;
    if (!check_bnd_nodes(bnd, r, w.nnodes)) return 0;
    if (r.patch >= npatches) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 41, bnd.path(), static_cast<long>(r.patch) + 1);
      return 0;
    }
    grid->cell.data[local].bc_index = static_cast<std::int16_t>(w.patch_map[r.patch]);
    lists->cell_nruns[local] =
        static_cast<std::uint8_t>(runs_of(r.node, 4, w.node_mark, &lists->cell_nodes[std::size_t{local} * 8]));
    lists->file_order.push_back(local);
    return 1;
  });
}

// Renumbers the nodes in the order the cells first reach them (own cells,
// then halo cells, then ghosts; nodes no cell reaches keep their relative
// order after them). Nodes taken in file order scatter a node sweep over
// the cells once the converter has ordered the cells for locality: the
// cells around consecutive nodes then lie a whole breadth-first level
// apart, and every node gathers from cold cache lines.
int number_nodes_by_cells(node_lists_t* lists, work_t& w, uns_grid_t* grid)
{
  const std::uint64_t nnodes = grid->node.nelements, ncells = grid->cell.nelements;
  try {
    std::vector<std::uint32_t> number(nnodes, kNone);
    std::uint32_t next = 0;
    for (std::uint64_t c = 0; c < ncells; ++c)
      for (std::uint32_t k = 0; k < lists->cell_nruns[c]; ++k) {
        std::uint32_t& n = number[lists->cell_nodes[c * 8 + k]];
        if (n == kNone) n = next++;
      }
    for (std::uint32_t& n : number)
      if (n == kNone) n = next++;
    const std::vector<uns_node_t> nodes(grid->node.data, grid->node.data + nnodes);
    const std::vector<double> xyz(grid->node_xyz, grid->node_xyz + 3 * nnodes);
    for (std::uint64_t n = 0; n < nnodes; ++n) {
      grid->node.data[number[n]] = nodes[n];
      std::copy_n(&xyz[3 * n], 3, grid->node_xyz + 3 * std::size_t{number[n]});
    }
    for (std::uint64_t c = 0; c < ncells; ++c)
      for (std::uint32_t k = 0; k < lists->cell_nruns[c]; ++k) lists->cell_nodes[c * 8 + k] = number[lists->cell_nodes[c * 8 + k]];
    for (std::uint32_t& m : w.node_mark)
      if (m != kNone) m = number[m];
  } catch (const std::bad_alloc&) {
    return out_of_memory(nnodes * (sizeof(uns_node_t) + 3 * sizeof(double) + sizeof(std::uint32_t)));
  }
  return 1;
}

int build_node_lists(const node_lists_t& lists, uns_grid_t* grid)
{
  const std::uint64_t ncells = grid->cell.nelements, nnodes = grid->node.nelements;
  std::uint64_t total = 0;
  for (std::uint64_t c = 0; c < ncells; ++c) {
    grid->cell.data[c].cell_node_first = static_cast<std::uint32_t>(total);
    total += lists.cell_nruns[c];
    if (total >= kListLimit) return list_overflow("cell-node");
    for (std::uint32_t k = 0; k < lists.cell_nruns[c]; ++k) ++grid->node.data[lists.cell_nodes[c * 8 + k]].node_cell_count;
  }
  std::uint64_t running = 0;
  for (std::uint64_t n = 0; n < nnodes; ++n) {
    uns_node_t& node = grid->node.data[n];
    node.node_cell_first = static_cast<std::uint32_t>(running);
    running += node.node_cell_count;
    if (running >= kListLimit) return list_overflow("node-cell");
    node.node_cell_count = 0;
  }
  if (!alloc_list(&grid->cell_node, total) || !alloc_list(&grid->node_cell, total)) return 0;
  for (std::uint32_t c : lists.file_order) {
    uns_cell_t& cell = grid->cell.data[c];
    for (std::uint32_t k = 0; k < lists.cell_nruns[c]; ++k) {
      const std::uint32_t n = lists.cell_nodes[std::size_t{c} * 8 + k];
      grid->cell_node.data[cell.cell_node_first + cell.cell_node_count++] = n;
      uns_node_t& node = grid->node.data[n];
      grid->node_cell.data[node.node_cell_first + node.node_cell_count++] = c;
    }
  }
  return 1;
}

// The sweep order of the kept faces (positions in kept): interior faces
// between two own cells by their lower cell, then the other; the interior
// faces with a halo cell the same way; boundary faces by the boundary
// condition of their ghost cell, then their own cell. Ties keep file order.
// Halo cells follow the own cells, so every cell meets its faces in the
// order of their lower cell and then the other in both interior parts.
std::vector<std::uint32_t> sweep_order(const std::vector<fac_rec_t>& kept, const uns_grid_t& grid)
{
  const std::uint32_t first_ghost = grid.build.idx_last_neig;
  const std::uint32_t first_halo = grid.build.idx_last_own;
  enum : std::uint32_t { own_pair, with_halo, boundary };
  struct key_t {
    std::uint32_t part, major, minor;
    bool operator<(const key_t& o) const
    {
      return part != o.part ? part < o.part : major != o.major ? major < o.major : minor < o.minor;
    }
  };
  std::vector<key_t> keys(kept.size());
  for (std::size_t f = 0; f < kept.size(); ++f) {
    const std::uint32_t c0 = kept[f].cell[0], c1 = kept[f].cell[1];
    const std::uint32_t lower = std::min(c0, c1), upper = std::max(c0, c1);
    if (c1 >= first_ghost)
      keys[f] = {boundary, static_cast<std::uint32_t>(grid.cell.data[c1].bc_index), c0};
    else
      keys[f] = {upper >= first_halo ? with_halo : own_pair, lower, upper};
  }
  std::vector<std::uint32_t> order(kept.size());
  for (std::size_t f = 0; f < order.size(); ++f) order[f] = static_cast<std::uint32_t>(f);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
  return order;
}

// New ghost numbers (offset from the first ghost) in the order of the
// boundary faces; a ghost without a face (the face check refuses the zone
// afterwards) takes a number after them.
std::vector<std::uint32_t> ghost_numbers(const std::vector<fac_rec_t>& kept, const std::vector<std::uint32_t>& order,
                                         const uns_grid_t& grid)
{
  const std::uint32_t first_ghost = grid.build.idx_last_neig;
  std::vector<std::uint32_t> number(grid.cell.nelements - first_ghost, kNone);
  std::uint32_t next = 0;
  for (std::uint32_t f : order) {
    const std::uint32_t c1 = kept[f].cell[1];
    if (c1 >= first_ghost && number[c1 - first_ghost] == kNone) number[c1 - first_ghost] = next++;
  }
  for (std::uint32_t& n : number)
    if (n == kNone) n = next++;
  return number;
}

// Moves the ghost cells to their new numbers: their records, the node-cell
// entries naming them, and the cell-node list so that it follows the cells.
int renumber_ghosts(const std::vector<std::uint32_t>& number, uns_grid_t* grid)
{
  const std::uint32_t first_ghost = grid->build.idx_last_neig;
  const std::vector<uns_cell_t> ghosts(grid->cell.data + first_ghost, grid->cell.data + grid->cell.nelements);
  for (std::size_t g = 0; g < ghosts.size(); ++g) grid->cell.data[first_ghost + number[g]] = ghosts[g];
  for (std::uint64_t k = 0; k < grid->node_cell.nelements; ++k) {
    std::uint32_t& c = grid->node_cell.data[k];
    if (c >= first_ghost) c = first_ghost + number[c - first_ghost];
  }
  uns_list_t cell_node{};
  if (!alloc_list(&cell_node, grid->cell_node.nelements)) return 0;
  std::uint32_t position = 0;
  for (std::uint64_t c = 0; c < grid->cell.nelements; ++c) {
    uns_cell_t& cell = grid->cell.data[c];
    std::copy_n(grid->cell_node.data + cell.cell_node_first, cell.cell_node_count, cell_node.data + position);
    cell.cell_node_first = position;
    position += cell.cell_node_count;
  }
  std::free(grid->cell_node.data);
  grid->cell_node = cell_node;
  return 1;
}

// The interior/boundary split, the interior faces between two halo cells
// (the last interior ones) and the face range of every boundary condition,
// from the faces in sweep order.
int face_classes(const std::uint32_t* cell_0, const std::uint32_t* cell_1, std::uint64_t nfaces, uns_grid_t* grid)
{
  const std::uint32_t first_ghost = grid->build.idx_last_neig;
  uns_face_classes_t& classes = grid->faces;
  classes.nbc = bc_count();
  classes.bc = allocate<uns_face_range_t>(classes.nbc);
  if (classes.nbc > 0 && !classes.bc) return out_of_memory(classes.nbc * sizeof(uns_face_range_t));
  std::uint32_t f = 0;
  while (f < nfaces && cell_1[f] < first_ghost) ++f;
  classes.first_boundary = f;
  const std::uint32_t own = grid->build.idx_last_own;
  std::uint32_t h = f;
  while (h > 0 && cell_0[h - 1] >= own && cell_1[h - 1] >= own) --h;
  classes.halo_pairs = f - h;
  for (std::uint32_t b = 0; b < classes.nbc; ++b) {
    classes.bc[b].first = f;
    while (f < nfaces && grid->cell.data[cell_1[f]].bc_index == static_cast<std::int16_t>(b)) ++f;
    classes.bc[b].count = f - classes.bc[b].first;
  }
  kavex_assert_msg(f == nfaces, "every boundary face belongs to a known boundary condition");
  return 1;
}

// A face is kept when both its cells are in the zone. A ghost cell always
// ends up second, so the geometry can orient the normal from the first.
// The kept faces are stored in sweep order, and the ghost cells renumbered
// to follow them.
int read_faces(grid_file& fac, work_t& w, zone_t* zone)
{
  uns_grid_t* grid = &zone->grid.uns;
  std::vector<fac_rec_t> kept;  // mapped nodes and cells
  std::vector<std::uint32_t> orig;
  std::uint64_t face_nodes = 0;
  const std::uint32_t first_ghost = grid->build.idx_last_neig;
  auto map_cell = [&](std::uint32_t c) -> std::uint32_t {
    if (c < w.ncells) return w.cell_level[c];
    if (c - w.ncells < w.nbnd) return w.bnd_level[c - w.ncells];
    return kNone;
  };
  int ok = fac.walk<fac_rec_t>(0, w.nfaces, [&](std::uint64_t f, const fac_rec_t& r) {
    // A cell beyond the cell and boundary files (one of them cut short)
    // would silently take the face away from the cell on its other side.
    for (std::uint32_t c : r.cell)
      if (c != kNone && c >= w.ncells && c - w.ncells >= w.nbnd) {
        log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, fac.path(), static_cast<long>(f) + 1);
        return 0;
      }
    fac_rec_t m;
    m.cell[0] = map_cell(r.cell[0]);
    m.cell[1] = map_cell(r.cell[1]);
    if (m.cell[0] == kNone || m.cell[1] == kNone) return 1;
    for (int k = 0; k < 4; ++k) {
      m.node[k] = r.node[k] < w.nnodes ? w.node_mark[r.node[k]] : kNone;
      if (m.node[k] == kNone || (m.cell[0] >= first_ghost && m.cell[1] >= first_ghost)) {
        log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, fac.path(), static_cast<long>(f) + 1);
        return 0;
      }
    }
    if (m.cell[0] >= first_ghost) std::swap(m.cell[0], m.cell[1]);
    face_nodes += m.node[2] == m.node[3] ? 3 : 4;
    if (kept.size() + 1 >= kListLimit || face_nodes >= kListLimit) return list_overflow("face");
    kept.push_back(m);
    orig.push_back(static_cast<std::uint32_t>(f));
    return 1;
  });
  if (!ok) return 0;

  const std::uint64_t nfaces = kept.size();
  std::vector<std::uint32_t> order;
  try {
    order = sweep_order(kept, *grid);
    const std::vector<std::uint32_t> number = ghost_numbers(kept, order, *grid);
    if (!renumber_ghosts(number, grid)) return 0;
    for (fac_rec_t& m : kept)
      if (m.cell[1] >= first_ghost) m.cell[1] = first_ghost + number[m.cell[1] - first_ghost];
  } catch (const std::bad_alloc&) {
    return out_of_memory(nfaces * 4 * sizeof(std::uint32_t));
  }
  zone_pack_record_t& s = zone->stack;
  s.face_orig = allocate<std::uint32_t>(nfaces);
  s.face_cell_0 = allocate<std::uint32_t>(nfaces);
  s.face_cell_1 = allocate<std::uint32_t>(nfaces);
  s.face_node_offset = allocate<std::uint32_t>(nfaces + 1);
  if (!(s.face_orig && s.face_cell_0 && s.face_cell_1 && s.face_node_offset))
    return out_of_memory((4 * nfaces + 1) * sizeof(std::uint32_t));
  if (!alloc_list(&grid->face_node, face_nodes)) return 0;
  zone->nfaces = static_cast<std::uint32_t>(nfaces);

  std::uint32_t position = 0;
  for (std::uint64_t f = 0; f < nfaces; ++f) {
    const fac_rec_t& m = kept[order[f]];
    const std::uint32_t count = m.node[2] == m.node[3] ? 3 : 4;
    s.face_orig[f] = orig[order[f]];
    s.face_cell_0[f] = m.cell[0];
    s.face_cell_1[f] = m.cell[1];
    s.face_node_offset[f] = position;
    kavex_assert(m.cell[0] < grid->cell.nelements && m.cell[1] < grid->cell.nelements);
    ++grid->cell.data[m.cell[0]].cell_face_count;
    ++grid->cell.data[m.cell[1]].cell_face_count;
    for (std::uint32_t k = 0; k < count; ++k) {
      grid->face_node.data[position++] = m.node[k];
      ++grid->node.data[m.node[k]].node_face_count;
    }
  }
  s.face_node_offset[nfaces] = position;

  // Face lists of the cells and nodes: running sums, then a fill in face order.
  std::uint64_t running = 0;
  for (std::uint64_t n = 0; n < grid->node.nelements; ++n) {
    uns_node_t& node = grid->node.data[n];
    node.node_face_first = static_cast<std::uint32_t>(running);
    running += node.node_face_count;
    node.node_face_count = 0;
  }
  running = 0;
  for (std::uint64_t c = 0; c < grid->cell.nelements; ++c) {
    uns_cell_t& cell = grid->cell.data[c];
    cell.cell_face_first = static_cast<std::uint32_t>(running);
    running += cell.cell_face_count;
    if (running >= kListLimit) return list_overflow("cell-face");
    cell.cell_face_count = 0;
  }
  if (!alloc_list(&grid->node_face, face_nodes) || !alloc_list(&grid->cell_face, 2 * nfaces)) return 0;
  for (std::uint32_t f = 0; f < nfaces; ++f) {
    for (std::uint32_t c : {s.face_cell_0[f], s.face_cell_1[f]}) {
      uns_cell_t& cell = grid->cell.data[c];
      grid->cell_face.data[cell.cell_face_first + cell.cell_face_count++] = f;
    }
    for (std::uint32_t k = 0; k < zone_face_node_count(s, f); ++k) {
      uns_node_t& node = grid->node.data[grid->face_node.data[zone_face_node_first(s, f) + k]];
      grid->node_face.data[node.node_face_first + node.node_face_count++] = f;
    }
  }
  return face_classes(s.face_cell_0, s.face_cell_1, nfaces, grid);
}

// Faces of a cell with this many distinct-node runs (8, 6, 5 or 4).
std::uint32_t faces_of_shape(std::uint32_t runs) { return runs == 8 ? 6 : runs == 4 ? 4 : 5; }

// Every own cell is closed by its faces and every ghost cell has its one
// face; a face file cut short leaves cells open. Named by the face file and
// the cell's number in the cell file (or the ghost's in the boundary file).
int check_faces_complete(const zone_t* zone, const work_t& w, const grid_file& fac)
{
  const uns_grid_t& grid = zone->grid.uns;
  for (std::uint32_t c = 0; c < grid.build.idx_last_own; ++c) {
    const uns_cell_t& cell = grid.cell.data[c];
    if (cell.cell_face_count == faces_of_shape(cell.cell_node_count)) continue;
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, fac.path(), static_cast<long>(cell.orig) + 1);
    return 0;
  }
  for (std::uint64_t c = grid.build.idx_last_neig; c < grid.cell.nelements; ++c) {
    const uns_cell_t& ghost = grid.cell.data[c];
    if (ghost.cell_face_count == 1) continue;
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, fac.path(), static_cast<long>(ghost.orig - w.ncells) + 1);
    return 0;
  }
  return 1;
}

// Distinct cells other than c around the nodes of c, in walking order.
void vertex_neighbours(const uns_grid_t* grid, std::uint32_t c, std::vector<std::uint32_t>* out,
                       std::vector<std::uint32_t>* seen_at)
{
  out->clear();
  const uns_cell_t& cell = grid->cell.data[c];
  for (std::uint32_t k = 0; k < cell.cell_node_count; ++k) {
    const uns_node_t& node = grid->node.data[grid->cell_node.data[cell.cell_node_first + k]];
    for (std::uint32_t j = 0; j < node.node_cell_count; ++j) {
      const std::uint32_t other = grid->node_cell.data[node.node_cell_first + j];
      if (other == c || (*seen_at)[other] == c) continue;
      (*seen_at)[other] = c;
      out->push_back(other);
    }
  }
}

int uns_subgrid_neighbours(uns_grid_t* grid)
{
  const std::uint64_t ncells = grid->cell.nelements;
  std::vector<std::uint32_t> buffer, seen_at(ncells, kNone);
  buffer.reserve(100);
  std::uint64_t total = 0;
  for (std::uint32_t c = 0; c < ncells; ++c) {
    vertex_neighbours(grid, c, &buffer, &seen_at);
    grid->cell.data[c].cell_cell_first = static_cast<std::uint32_t>(total);
    grid->cell.data[c].cell_cell_count = static_cast<std::uint32_t>(buffer.size());
    total += buffer.size();
    if (total >= kListLimit) return list_overflow("cell-cell");
  }
  if (!alloc_list(&grid->cell_cell, total)) return 0;
  std::fill(seen_at.begin(), seen_at.end(), kNone);
  for (std::uint32_t c = 0; c < ncells; ++c) {
    vertex_neighbours(grid, c, &buffer, &seen_at);
    std::copy(buffer.begin(), buffer.end(), grid->cell_cell.data + grid->cell.data[c].cell_cell_first);
  }
  return 1;
}

void finite_element_flags(const work_t& w, uns_grid_t* grid)
{
  for (std::uint64_t n = 0; n < grid->node.nelements; ++n) {
    uns_node_t& node = grid->node.data[n];
    node.fe_owned_row = node.fe_global_row = -1;
    node.flags &= static_cast<std::uint8_t>(~UNS_NODE_OWNED);
    if (node.node_cell_count >= w.node_counts[node.orig])
      node.flags |= UNS_NODE_COMPLETE;
    else
      node.flags &= static_cast<std::uint8_t>(~UNS_NODE_COMPLETE);
  }
}

}  // namespace

bool uns_input_check_common_face(const std::uint32_t* marks, std::uint32_t nn, const std::uint32_t* nodes)
{
  if (nn <= 2) return false;
  if (nn == 3 || nn == 4) {
    for (std::uint32_t k = 0; k < nn; ++k)
      if (marks[nodes[k]] == 0) return false;
    return true;
  }
  kavex_assert_msg(nn == 8, "8 == nn");
  std::uint32_t faces[6][4], counts[6], nfaces = 0;
  if (!uns_input_cell_faces(nodes, faces, counts, &nfaces)) return false;
  for (std::uint32_t f = 0; f < nfaces; ++f)
    if (uns_input_check_common_face(marks, counts[f], faces[f])) return true;
  return false;
}

bool uns_input_check_common_face_ghost(const std::uint32_t* marks, std::uint32_t nn, const std::uint32_t* nodes)
{
  if (nn <= 2) return false;
  if (nn == 3 || nn == 4) {
    for (std::uint32_t k = 0; k < nn; ++k)
      if (marks[nodes[k]] != kGhostMark) return false;
    return true;
  }
  kavex_assert_msg(nn == 8, "8 == nn");
  std::uint32_t faces[6][4], counts[6], nfaces = 0;
  if (!uns_input_cell_faces(nodes, faces, counts, &nfaces)) return false;
  for (std::uint32_t f = 0; f < nfaces; ++f)
    if (counts[f] > 2 && uns_input_check_common_face_ghost(marks, counts[f], faces[f])) return true;
  return false;
}

int uns_input_cell_faces(const std::uint32_t record[8], std::uint32_t faces[6][4], std::uint32_t counts[6],
                         std::uint32_t* nfaces)
{
  std::uint32_t nodes[8], nnodes = 0;
  if (prism_in_cgns_layout(record)) return uns_cell_faces(record, faces, counts, nfaces, nodes, &nnodes);
  return uns_star_cell_faces(record, faces, counts, nfaces, nodes, &nnodes);
}

int uns_input_subgrid(const char* prefix_text, zone_t* zone, std::uint32_t, std::uint32_t first, std::uint32_t last,
                      std::uint32_t levels, const transform_t* transform)
{
  const std::string prefix(prefix_text);
  const bool finite_elements = system_count(PARALLEL_SOLVER_FE) > 0;
  uns_grid_t* grid = &zone->grid.uns;
  work_t w;
  if (!read_patches(prefix, &w)) return 0;

  grid_file vrt, cel, bnd, fac;
  if (!vrt.open(prefix + ".vrt+32") || !vrt.records(sizeof(vrt_rec_t), &w.nnodes)) return 0;
  if (finite_elements && !read_node_counts(prefix, &w)) return 0;
  if (!cel.open(prefix + ".cel+32") || !cel.records(sizeof(cel_rec_t), &w.ncells)) return 0;
  if (!bnd.open(prefix + ".bnd+32") || !bnd.records(sizeof(bnd_rec_t), &w.nbnd)) return 0;
  if (!fac.open(prefix + ".fac+32") || !fac.records(sizeof(fac_rec_t), &w.nfaces)) return 0;
  // The part must lie inside the cell file: a shorter file than the
  // partition says is a truncated grid.
  if (first > last || last >= w.ncells) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, cel.path());
    return 0;
  }
  grid->build.idx_last_own = grid->build.idx_last_neig = last - first + 1;
  w.cell_level.assign(w.ncells, 0);
  w.bnd_level.assign(w.nbnd, 0);
  w.node_mark.assign(w.nnodes, 0);

  selection_t selection{cel, bnd, w, first, last, levels};
  if (!selection.run()) return 0;
  if (!read_nodes(vrt, w, grid, transform)) return 0;
  if (!number_cells(w, grid, first, last)) return 0;
  node_lists_t lists;
  if (!read_cell_nodes(cel, bnd, w, grid, &lists)) return 0;
  if (!number_nodes_by_cells(&lists, w, grid)) return 0;
  if (!build_node_lists(lists, grid)) return 0;
  lists = node_lists_t{};
  if (!read_faces(fac, w, zone) || !check_faces_complete(zone, w, fac)) return 0;
  if (!uns_grid_offsets(grid))
    return out_of_memory((grid->cell.nelements + grid->node.nelements + 2) * sizeof(std::uint32_t));
  zone->nodes = grid->node.data;
  zone->node_xyz = grid->node_xyz;
  zone->face_node_list = grid->face_node.data;
  if (g_least_squares_gradient == 1 && !uns_subgrid_neighbours(grid)) return 0;
  if (finite_elements) finite_element_flags(w, grid);
  return 1;
}

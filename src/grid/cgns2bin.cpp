/*
 * Converts the unstructured zones of a CGNS file into the node, boundary-name, cell and boundary
 * files of one binary grid, then has the faces assembled from them. A converter object lives for
 * one conversion: it opens the file, collects the zones, and runs its steps in a fixed order, the
 * first failure ending the run after a message. Zones are joined by offsets, so node numbers local
 * to a zone become numbers of the whole grid. The cell and boundary passes both feed one face
 * index, which the assembly consumes at the end. Two entry points choose between selecting zones
 * by name and taking just the first zone.
 */
#include "grid/cgns2bin.h"

#include <cgnslib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/file.h"
#include "core/global.h"
#include "core/log.h"
#include "core/system_list.h"
#include "grid/str2bin.h"
#include "grid/uns_bin.h"
#include "grid/uns_cell.h"
#include "grid/uns_face.h"

namespace {

// The texts of one conversion mode: the whole-file converter and the
// single-zone converter word some messages differently.
struct texts_t {
  const char* not_face_centre;
  // Shown with the name of the point set type found and the place where it occurs.
  const char* not_range;
  const char* no_bc;
  // The cell walk reports an unknown element type with this text, the boundary walk with the next
  // one.
  const char* unsupported_cell;
  const char* unsupported_face;
};

constexpr texts_t kSingleTexts = {"Only FaceCenter BCs are currently supported",
                                  "BCs must be set up as PointRange type, current type is",
                                  "No matching BC for boundary element ", "Unsupported element type",
                                  "Unsupported element type "};
constexpr texts_t kMultiTexts = {"Only Face Centered BCs are currently supported",
                                 "Only Point range BCs are currently supported", "No matching BC for boundary element ",
                                 "Unsupported element type", "Unsupported element type "};

// Returns 0 after the message, so that a failing step can write "return cgns_error(...)". The
// extra text names the place or the offending value and may be empty.
int cgns_error(const std::string& path, const char* text, const std::string& extra)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 44, path.c_str(), text, extra.c_str());
  return 0;
}

int report_memory(std::size_t bytes)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), bytes);
  return 0;
}

// Linear volume elements only. MIXED, polyhedral and higher-order types such as HEXA_20 match
// neither this test nor is_face_type, and walk_sections refuses them by name.
bool is_cell_type(CGNS_ENUMT(ElementType_t) t)
{
  return t == CGNS_ENUMV(TETRA_4) || t == CGNS_ENUMV(PYRA_5) || t == CGNS_ENUMV(PENTA_6) || t == CGNS_ENUMV(HEXA_8);
}

bool is_face_type(CGNS_ENUMT(ElementType_t) t) { return t == CGNS_ENUMV(TRI_3) || t == CGNS_ENUMV(QUAD_4); }

// Points and bars (curves, corners) bound no cell of a volume grid. Written
// as faces they would take the place of the cell faces that contain them,
// so they are passed over.
bool is_skipped_type(CGNS_ENUMT(ElementType_t) t) { return t == CGNS_ENUMV(NODE) || t == CGNS_ENUMV(BAR_2); }

std::string type_name(CGNS_ENUMT(ElementType_t) t)
{
  // The range test keeps a type number outside the library's name table from indexing past it;
  // such a type is shown as its number.
  const int i = static_cast<int>(t);
  return i >= 0 && i < NofValidElementTypes ? ElementTypeName[i] : std::to_string(i);
}

// Boundary names reach the option language, where a blank separates words:
// "UserDefined 1" becomes "UserDefined_1", for every name alike.
std::string patch_name(const char* name)
{
  std::string s(name);
  std::replace(s.begin(), s.end(), ' ', '_');
  std::replace(s.begin(), s.end(), '\t', '_');
  // A name without characters still needs a visible word on its line of the name file.
  return s.empty() ? "_" : s;
}

// A selected zone. Its offsets are the node and cell totals of the zones selected before it: with
// zones of 100 and 50 nodes the node offsets are 0 and 100, so local node 1 of the second zone
// becomes grid node 100.
struct zone_t {
  int base;
  int zone;
  std::string name;
  std::uint32_t nnodes;
  std::uint32_t ncells;
  std::uint32_t node_offset;
  std::uint32_t cell_offset;
};

// One boundary condition as an inclusive range of element numbers. Several entries may share a
// patch number when their names agree.
struct bc_t {
  std::size_t zone;           // position of its zone among the selected ones
  std::uint64_t first, last;  // element numbers of that zone
  std::uint32_t patch;
  std::string name;
};

// Holds the state of one conversion. The steps fill it in turn and rely on what the earlier ones
// left, so an object is meant for a single run.
class converter_t {
 public:
  // The input is given without its ".cgns" ending. The texts are kept by reference and must
  // outlive the converter, as the two constant sets do.
  converter_t(const char* input, const char* output, bool single, const texts_t& texts)
      : path_(std::string(input) + ".cgns"), out_(output), single_(single), t_(texts)
  {
  }
  // Closes the file on each way out of a conversion, including a step that fails halfway.
  ~converter_t()
  {
    if (fn_ >= 0) cg_close(fn_);
  }

  int run(const char* base, const char* zone)
  {
    // The order matters: select fixes the totals and offsets, check_zones sizes the face index,
    // read_bcs supplies the ranges write_boundaries searches, and write_cells settles the cell
    // count that the later steps use. The chain stops at the first 0.
    return open() && select(base, zone) && check_zones() && write_nodes() && read_bcs() && write_cells() &&
           write_boundaries() && assemble() && counts();
  }

 private:
  std::string path_, out_;
  bool single_;
  const texts_t& t_;
  // Negative while no file is open, which is what the destructor tests.
  int fn_ = -1;
  // Must not grow or move after select, since zone_index derives a position from an element's
  // address.
  std::vector<zone_t> zones_;
  std::vector<bc_t> bcs_;
  uns_face_index_t index_;
  // The cell and node totals are first sums of the declared zone sizes; write_cells replaces the
  // cell total by the number written.
  std::uint32_t ncells_ = 0, nnodes_ = 0, nbnd_ = 0;

  // The library keeps the text of its latest error, so this has to follow the failing call
  // directly, before another library call.
  int lib_error(const std::string& extra = "") { return cgns_error(path_, cg_get_error(), extra); }
  std::string where(const zone_t& z, const char* section = nullptr) const
  {
    std::string s = "zone '" + z.name + "'";
    if (section) s += ", section '" + std::string(section) + "'";
    return s;
  }

  int open()
  {
    int file_type = 0;
    // The library's own open would block on a FIFO: only a regular file goes on.
    if (std::FILE* probe = file_fopen_regular(path_.c_str(), "rb"))
      std::fclose(probe);
    else if (file_open_read_message() == 16) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, path_.c_str());
      return 0;
    }
    // Tested ahead of cg_open so that a file of another format gets a plain message instead of the
    // library's own.
    if (cg_is_cgns(path_.c_str(), &file_type) != 0) return cgns_error(path_, "not a proper CGNS file", "");
    if (cg_open(path_.c_str(), CG_MODE_READ, &fn_) != 0) {
      // A failed open leaves nothing to close; the reset keeps the destructor from closing an
      // invalid handle.
      fn_ = -1;
      return lib_error();
    }
    return 1;
  }

  int add_zone(int b, int z)
  {
    char name[64] = "";
    // Nine entries because a structured zone can fill three sizes for each of three directions,
    // and the zone type is tested only after this read. For an unstructured zone the first two are
    // the node and cell counts.
    cgsize_t size[9] = {0};
    if (cg_zone_read(fn_, b, z, name, size) != 0) return lib_error();
    CGNS_ENUMT(ZoneType_t) type;
    if (cg_zone_type(fn_, b, z, &type) != 0) return lib_error();
    if (type != CGNS_ENUMV(Unstructured)) return cgns_error(path_, "Only unstructured zones are supported", name);
    // The running totals are taken as offsets before this zone's own counts are added to them.
    zone_t zone{b, z, name, 0, 0, nnodes_, ncells_};
    // Negative sizes are refused first: -1 cast to 64 bits and added to 5 nodes would wrap to 4
    // and pass. The sums are formed in 64 bits, so the narrowing below loses nothing.
    if (size[0] < 0 || size[1] < 0 || std::uint64_t(nnodes_) + std::uint64_t(size[0]) >= UINT32_MAX ||
        std::uint64_t(ncells_) + std::uint64_t(size[1]) > UINT32_MAX)
      return cgns_error(path_, "indexes internalu out of range", "");
    zone.nnodes = static_cast<std::uint32_t>(size[0]);
    zone.ncells = static_cast<std::uint32_t>(size[1]);
    nnodes_ += zone.nnodes;
    ncells_ += zone.ncells;
    zones_.push_back(zone);
    return 1;
  }

  // Collects the zones to convert. A null base or zone name matches all of them, so the same zone
  // name may be taken from several bases. In single mode the names are ignored and the first zone
  // of the first base is taken.
  int select(const char* base, const char* zone)
  {
    int nbases = 0;
    if (cg_nbases(fn_, &nbases) != 0) return lib_error();
    for (int b = 1; b <= nbases; ++b) {
      char bname[64] = "";
      int cell_dim = 0, phys_dim = 0;
      if (cg_base_read(fn_, b, bname, &cell_dim, &phys_dim) != 0) return lib_error();
      if (!single_ && base && std::strcmp(base, bname) != 0) continue;
      int nzones = 0;
      if (cg_nzones(fn_, b, &nzones) != 0) return lib_error();
      for (int z = 1; z <= nzones; ++z) {
        if (!single_ && zone) {
          char zname[64] = "";
          cgsize_t size[9];
          if (cg_zone_read(fn_, b, z, zname, size) != 0) return lib_error();
          if (std::strcmp(zone, zname) != 0) continue;
        }
        if (!add_zone(b, z)) return 0;
        if (single_) return 1;
      }
      // Single mode looks at the first base alone; when that has no zone, the error below follows.
      if (single_) break;
    }
    if (zones_.empty())
      return cgns_error(path_, "no zone matches base/zone",
                        std::string(base ? base : "*") + "/" + (zone ? zone : "*"));
    return 1;
  }

  // Runs before an output file is opened, so a grid with unsupported coordinates is refused
  // without touching the output.
  int check_zones()
  {
    for (const zone_t& z : zones_) {
      int ncoords = 0;
      if (cg_ncoords(fn_, z.base, z.zone, &ncoords) != 0) return lib_error(where(z));
      if (ncoords < 3) return cgns_error(path_, "Only 3D data is currently supported", where(z));
      for (int c = 1; c <= ncoords; ++c) {
        CGNS_ENUMT(DataType_t) type;
        char name[64];
        if (cg_coord_info(fn_, z.base, z.zone, c, &type, name) != 0) return lib_error(where(z));
        // All coordinate arrays of the zone are tested, also those beyond x, y and z.
        if (type != CGNS_ENUMV(RealDouble))
          return cgns_error(path_, "Only double precision data is currently supported", where(z));
      }
    }
    try {
      // One zeroed counter per node of the whole grid; needs the final node total from select and
      // must precede the face counting in write_cells and write_boundaries.
      index_.count.assign(nnodes_, 0);
    } catch (const std::bad_alloc&) {
      return report_memory(std::size_t(nnodes_) * 2);
    }
    return 1;
  }

  // Writes the nodes zone after zone in the order of selection. The position of a node in the file
  // is thus its local index plus the zone's node offset, the number the cell and boundary records
  // use.
  int write_nodes()
  {
    grid_stream_t vrt;
    if (!vrt.open_write(uns_path(out_, UNS_SUFFIX_VRT))) return 0;
    global_progress_start("cgns2bin(nodes) start");
    std::vector<double> xyz[3], record;
    for (const zone_t& z : zones_) {
      // A zone without nodes would give the invalid range 1..0, and it adds no records.
      if (z.nnodes == 0) continue;
      // The library counts nodes from 1 and includes both ends of the range.
      const cgsize_t lo = 1, hi = static_cast<cgsize_t>(z.nnodes);
      const char* names[3] = {"CoordinateX", "CoordinateY", "CoordinateZ"};
      for (int a = 0; a < 3; ++a) {
        xyz[a].resize(z.nnodes);
        if (cg_coord_read(fn_, z.base, z.zone, names[a], CGNS_ENUMV(RealDouble), &lo, &hi, xyz[a].data()) != 0)
          return lib_error(where(z));
      }
      // The library delivers one array per axis, while the file holds x, y, z together for each
      // node.
      record.resize(std::size_t(z.nnodes) * 3);
      for (std::uint32_t n = 0; n < z.nnodes; ++n)
        for (int a = 0; a < 3; ++a) {
          // A coordinate that is no number would spoil every geometry
          // computed from it, and through the cache every later run.
          if (!std::isfinite(xyz[a][n]))
            return cgns_error(path_, "coordinate is not a finite number:",
                              where(z) + ", node " + std::to_string(std::uint64_t(n) + 1) + ", " + names[a]);
          record[3 * std::size_t(n) + a] = xyz[a][n];
        }
      if (!vrt.write_real(record.data(), record.size())) return 0;
      global_progress("saving new vrt+ file", z.node_offset + z.nnodes, nnodes_);
    }
    if (!vrt.close()) return 0;
    global_progress_done("vrt+ file saved", nnodes_);
    return 1;
  }

  // Reads the boundary conditions of all selected zones and writes the patch names, one per line;
  // a patch number is the position of its line, from 0. Conditions "wall", "inlet", "wall" get 0,
  // 1, 0 and two lines when names are shared, but 0, 1, 2 and three lines in single mode.
  int read_bcs()
  {
    grid_stream_t nam;
    if (!nam.open_write(uns_path(out_, UNS_SUFFIX_NAM), true)) return 0;
    std::unordered_map<std::string, std::uint32_t> patches;
    std::uint32_t next = 0;
    global_progress_start("reading CGNS bc data...");
    for (const zone_t& z : zones_) {
      int nbocos = 0;
      if (cg_nbocos(fn_, z.base, z.zone, &nbocos) != 0) return lib_error(where(z));
      for (int b = 1; b <= nbocos; ++b) {
        char name[64] = "";
        CGNS_ENUMT(BCType_t) bctype;
        CGNS_ENUMT(PointSetType_t) ptset;
        cgsize_t npnts = 0, normal_size = 0;
        int normal_index[3], ndataset = 0;
        CGNS_ENUMT(DataType_t) normal_type;
        if (cg_boco_info(fn_, z.base, z.zone, b, name, &bctype, &ptset, &npnts, normal_index, &normal_size,
                         &normal_type, &ndataset) != 0)
          return lib_error(where(z));
        CGNS_ENUMT(GridLocation_t) location;
        if (cg_boco_gridlocation_read(fn_, z.base, z.zone, b, &location) != 0) return lib_error(name);
        // Element ranges name faces by themselves; a point range must say
        // that its points are face centres.
        const bool element_range = ptset == CGNS_ENUMV(ElementRange);
        if (!element_range && location != CGNS_ENUMV(FaceCenter))
          return cgns_error(path_, t_.not_face_centre, where(z) + ", bc '" + name + "'");
        // Two points are the first and last number of the range; lists of single elements are
        // refused.
        if ((ptset != CGNS_ENUMV(PointRange) && !element_range) || npnts != 2) {
          const int p = static_cast<int>(ptset);
          const std::string type = p >= 0 && p < NofValidPointSetTypes ? PointSetTypeName[p] : "?";
          return cgns_error(path_, t_.not_range, type + " (" + where(z) + ", bc '" + name + "')");
        }
        cgsize_t range[2] = {0, 0};
        if (cg_boco_read(fn_, z.base, z.zone, b, range, nullptr) != 0) return lib_error(name);
        // Element numbers start at 1, and a reversed range would match no element in find_bc.
        if (range[0] < 1 || range[1] < range[0])
          return cgns_error(path_, "indexes internaly out of range", "");
        // Names are compared after the replacement of blanks, so "wall 1" and "wall_1" share a
        // patch when several zones are joined.
        const std::string patch = patch_name(name);
        std::uint32_t index;
        auto it = patches.find(patch);
        // Number and name line are created together; doing one without the other would shift the
        // names of all later patches.
        if (single_ || it == patches.end()) {
          index = next++;
          patches[patch] = index;
          if (!nam.printf("%s\n", patch.c_str())) return 0;
        } else {
          index = it->second;
        }
        bcs_.push_back({zone_index(z), std::uint64_t(range[0]), std::uint64_t(range[1]), index, name});
        global_progress("reading bc data from CGNS file", static_cast<std::uint32_t>(bcs_.size()), 0);
      }
    }
    if (!nam.close()) return 0;
    global_progress_done("reading bc data from CGNS file", static_cast<std::uint32_t>(bcs_.size()));
    return 1;
  }

  struct section_t {
    char name[64];
    CGNS_ENUMT(ElementType_t) type;
    cgsize_t first, last;
    int parent;
  };

  int read_section(const zone_t& z, int s, section_t* sec)
  {
    int nbndry = 0;
    if (cg_section_read(fn_, z.base, z.zone, s, sec->name, &sec->type, &sec->first, &sec->last, &nbndry,
                        &sec->parent) != 0)
      return lib_error(where(z));
    // A last number one below the first is accepted as an empty section: 11 to 10 gives 0
    // elements, 11 to 20 gives 10. The upper limit keeps element numbers within 32 bits.
    if (sec->first < 1 || sec->last < sec->first - 1 || std::uint64_t(sec->last) >= UINT32_MAX)
      return cgns_error(path_, "indexes internaly out of range", where(z, sec->name));
    return 1;
  }

  // Fills conn with the nodes of the section's elements, npe entries after each other per element,
  // still numbered from 1 within the zone. Ten HEXA_8 elements give 80 entries.
  int read_connectivity(const zone_t& z, int s, const section_t& sec, int npe, std::vector<cgsize_t>* conn)
  {
    const std::size_t n = std::size_t(sec.last - sec.first + 1);
    try {
      conn->resize(n * std::size_t(npe));
    } catch (const std::bad_alloc&) {
      return report_memory(n * npe * sizeof(cgsize_t));
    }
    // Parent data is not used: the faces find their cells by their nodes.
    if (cg_elements_read(fn_, z.base, z.zone, s, conn->data(), nullptr) != 0)
      return lib_error(where(z, sec.name));
    // The callers subtract 1, narrow to 32 bits and add the node offset without a further test;
    // this check keeps the result inside the zone's own nodes.
    for (cgsize_t v : *conn)
      if (v < 1 || std::uint64_t(v) > z.nnodes) return cgns_error(path_, "indexes internalu out of range", where(z, sec.name));
    return 1;
  }

  // Walks the sections of every zone; cell(zone, section, type, npe,
  // connectivity) or face(...) for the sections of interest.
  template <typename Fn>
  int walk_sections(bool cells, const char* label, Fn fn)
  {
    for (const zone_t& z : zones_) {
      int nsections = 0;
      if (cg_nsections(fn_, z.base, z.zone, &nsections) != 0) return lib_error(where(z));
      for (int s = 1; s <= nsections; ++s) {
        section_t sec;
        if (!read_section(z, s, &sec)) return 0;
        if (is_skipped_type(sec.type)) continue;
        const bool cell = is_cell_type(sec.type), face = is_face_type(sec.type);
        // Tested before the wanted kind is, so an unsupported section stops the walk even when it
        // would not have been passed to fn.
        if (!cell && !face)
          return cgns_error(path_, cells ? t_.unsupported_cell : t_.unsupported_face,
                            type_name(sec.type) + " (" + where(z, sec.name) + ")");
        // Sections of the other kind are left before their connectivity is read; the other walk
        // handles them.
        if (cell != cells) continue;
        int npe = 0;
        if (cg_npe(sec.type, &npe) != 0) return lib_error(where(z, sec.name));
        std::vector<cgsize_t> conn;
        if (!read_connectivity(z, s, sec, npe, &conn)) return 0;
        if (!fn(z, sec, npe, conn)) return 0;
        global_progress(label, static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(nsections));
      }
    }
    global_progress_done(label, static_cast<std::uint32_t>(zones_.size()));
    return 1;
  }

  // Writes the cell records and counts the faces of each cell in the index. Cells are numbered in
  // the order of zones, sections and elements met here.
  int write_cells()
  {
    grid_stream_t cel;
    if (!cel.open_write(uns_path(out_, UNS_SUFFIX_CEL))) return 0;
    global_progress_start("reading CGNS section data...");
    std::uint64_t written = 0;
    if (!walk_sections(true, "reading cell data from CGNS file",
                       [&](const zone_t& z, const section_t& sec, int npe, const std::vector<cgsize_t>& conn) {
                         const std::size_t n = conn.size() / std::size_t(npe);
                         std::vector<std::uint32_t> records(n * UNS_CELL_SLOTS);
                         for (std::size_t e = 0; e < n; ++e) {
                           std::uint32_t* r = &records[e * UNS_CELL_SLOTS];
                           // Shorter elements fill the remaining slots with their last node. With
                           // a node offset of 100, a tetrahedron 5 6 7 9 becomes 104 105 106 108
                           // and then 108 to the end of the record.
                           for (int k = 0; k < UNS_CELL_SLOTS; ++k)
                             r[k] = static_cast<std::uint32_t>(conn[e * npe + std::min(k, npe - 1)] - 1) +
                                    z.node_offset;
                           std::uint32_t fn[6][4], fc[6], nf, nodes[8], nn;
                           // Derives the node lists of the cell's faces from the padded record,
                           // and refuses a cell from which no valid set of faces results.
                           if (!uns_cell_faces(r, fn, fc, &nf, nodes, &nn))
                             return cgns_error(path_, "degenerate cell", where(z, sec.name) + ", element " +
                                                                            std::to_string(sec.first + cgsize_t(e)));
                           for (std::uint32_t f = 0; f < nf; ++f)
                             if (!uns_face_count_slot(&index_, fc[f], fn[f], path_.c_str())) return 0;
                         }
                         written += n;
                         // More cells than the zones declared would break the limits that add_zone
                         // checked on the declared sizes.
                         if (written > ncells_) return cgns_error(path_, "indexes internalu out of range", where(z));
                         return cel.write_uint(records.data(), records.size());
                       }))
      return 0;
    if (!cel.close()) return 0;
    // Fewer cells than declared are accepted; from here on the number written counts, so that the
    // boundary limit and the assembly agree with the cell file.
    ncells_ = static_cast<std::uint32_t>(written);
    return 1;
  }

  // Works by address: z has to be a reference to an element of zones_, as in the range loops here,
  // never a copy.
  std::size_t zone_index(const zone_t& z) const { return static_cast<std::size_t>(&z - zones_.data()); }

  // Element numbers are those of one zone: only its own boundary
  // conditions can hold them.
  const bc_t* find_bc(std::size_t zone, std::uint64_t e, const bc_t* hint) const
  {
    // Consecutive elements mostly lie in the same range, so the last match is tried first. The
    // zone is not compared here, so a hint must come from the same zone.
    if (hint && hint->first <= e && e <= hint->last) return hint;
    // The first match in reading order wins where ranges overlap, unless the hint already holds
    // the element.
    for (const bc_t& bc : bcs_)
      if (bc.zone == zone && bc.first <= e && e <= bc.last) return &bc;
    return nullptr;
  }

  // Writes a record of four nodes and a patch number for each triangle and quadrilateral. Needs
  // the ranges from read_bcs and the final cell count from write_cells.
  int write_boundaries()
  {
    grid_stream_t bnd;
    if (!bnd.open_write(uns_path(out_, UNS_SUFFIX_BND))) return 0;
    global_progress_start("");
    std::uint64_t count = 0;
    if (!walk_sections(false, "reading boundary data from CGNS file",
                       [&](const zone_t& z, const section_t& sec, int npe, const std::vector<cgsize_t>& conn) {
                         const std::size_t n = conn.size() / std::size_t(npe);
                         // Starts afresh for each section, since element numbers repeat between
                         // zones and an old hint could match a range of another zone.
                         const bc_t* hint = nullptr;
                         std::vector<uns_bnd_rec_t> records(n);
                         for (std::size_t l = 0; l < n; ++l) {
                           uns_bnd_rec_t& r = records[l];
                           // A triangle repeats its third node in the fourth slot, the same
                           // padding the cells use.
                           for (int k = 0; k < 4; ++k)
                             r.node[k] = static_cast<std::uint32_t>(conn[l * npe + std::min(k, npe - 1)] - 1) +
                                         z.node_offset;
                           // Element numbers run on through the section: with a first number of
                           // 501, the third element is 503.
                           const std::uint64_t e = std::uint64_t(sec.first) + l;
                           hint = find_bc(zone_index(z), e, hint);
                           // Every surface element needs a boundary condition; one without it ends
                           // the conversion, as its record would have no patch.
                           if (!hint)
                             return cgns_error(path_, t_.no_bc,
                                               std::to_string(sec.first + cgsize_t(l)) + " (" + where(z, sec.name) + ")");
                           r.patch = hint->patch;
                           // The padded record is passed with all four slots, for triangles too.
                           if (!uns_face_count_slot(&index_, 4, r.node, path_.c_str())) return 0;
                         }
                         count += n;
                         // Cells and boundary elements together must stay below the largest 32-bit
                         // value; the sum is formed in 64 bits.
                         if (count + ncells_ >= UINT32_MAX) {
                           log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 56, path_.c_str());
                           return 0;
                         }
                         return bnd.write(records.data(), n * sizeof(uns_bnd_rec_t));
                       }))
      return 0;
    if (!bnd.close()) return 0;
    nbnd_ = static_cast<std::uint32_t>(count);
    return 1;
  }

  // The node counts of the finite elements, when their systems are declared.
  int counts() { return system_count(1) == 0 || str2bin_write_counts(out_.c_str(), nnodes_, ncells_, nbnd_); }

  // Needs the finished cell and boundary files and the index filled by both walks. It passes the
  // same uns_cell_faces that write_cells used, so the assembly derives the same faces that were
  // counted.
  int assemble()
  {
    const uns_assembly_t a{out_.c_str(), ncells_, nbnd_, uns_cell_faces, path_.c_str(), path_.c_str(),
                           UNS_UNMATCHED_REFUSE_CGNS};
    return uns_face_assemble(&a, &index_);
  }
};

}  // namespace

// Converts the zones whose base and zone names match, joined into one grid; null names match
// everything.
int cgns2bin_convert(const char* input, const char* output, const char* base, const char* zone)
{
  converter_t c(input, output, false, kMultiTexts);
  return c.run(base, zone);
}

int cgns2bin_convert_block_zone(const char* input, const char* output, const char* base, const char* zone)
{
  // Null or "1" for both means the first zone by position. Another value makes both arguments
  // names: base "1" with zone "Fluid" looks for a base that is called "1".
  if ((base && std::strcmp(base, "1") != 0) || (zone && std::strcmp(zone, "1") != 0))
    return cgns2bin_convert(input, output, base, zone);
  converter_t c(input, output, true, kSingleTexts);
  return c.run(nullptr, nullptr);
}

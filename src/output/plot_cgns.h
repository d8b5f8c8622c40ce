#pragma once
// CGNS plot files of a zone through the CGNS mid-level library: base "mesh"
// (3, 3); zone "zone <part>" of N vertices and C cells; CoordinateX/Y/Z;
// per boundary condition with selected faces the sections
// "<bc>-TriangleFaces" (TRI_3) and "<bc>-QuadFaces" (QUAD_4) and a
// UserDefined BC over their element range; the cell sections
// "TetraCells", "PyramidCells", "PrismCells", "HexaCells"; and a vertex
// "Flow Solution" with one RealDouble field per plot item, named by
// plot_cgns_field_names. Element numbers run from 1 over all sections, the cell sections
// first (elements 1 .. C: readers take the zone's first C elements for its
// volume), then the boundary sections; connectivities hold zone node
// indices plus 1 in the cells' own node order, which is CGNS's.
//
// The solution's moment is stored as CGNS stores the steps of a sequence:
// the base's BaseIterativeData "TimeIterValues" of one step with the arrays
// "TimeValues" (the time) and "IterationValues" (the output counter), the
// zone's ZoneIterativeData "ZoneIterativeData" whose "FlowSolutionPointers"
// names "Flow Solution", and the base's simulation type (time-accurate or
// not). Readers such as ParaView's then put each file of a sequential plot
// at its own time.
#include <string>
#include <vector>

struct zone_worker_t;
struct plot_t;
struct output_staged_t;

// The moment of a plot: the output counter and the time, the physical time
// of a time-accurate run (a steady run's files take their counter as time).
struct plot_moment_t {
  long counter = 0;
  double time = 0.0;
  bool time_accurate = false;
};

// The names of the plot's fields in the file: "<quantity>@<system>" (or the
// quantity alone), within CGNS's 32 characters. The plot's own text of an
// item is cut at 21 ("rt-total-density@dec*"); a CGNS name keeps the whole
// "rt-total-density@decomposition", and a longer one the quantity and as
// much of the system name as fits, with "~<k>" where two names would be
// the same.
std::vector<std::string> plot_cgns_field_names(const plot_t* plot);

// Writes mesh and solution under "<path>.tmp" and renames it to path, or
// with a staged list leaves it there, listed. 1, or 0 after message 32
// (cell of no CGNS kind), 44 (a library call failed, with its error text:
// a missing folder included) or 17 (rename), leaving no file under path and
// the file closed on every path.
int uns_cgns_write(const zone_worker_t* worker, const plot_t* plot, const std::string& path, int include_neig,
                   output_staged_t* staged = nullptr, const plot_moment_t& moment = {});

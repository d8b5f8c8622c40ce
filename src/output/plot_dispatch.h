#pragma once
// A due plot: every rank writes the files of its zones in the plot's format,
// then the master writes the FieldView layout files that tie the zone files
// of each cluster together (and, with several clusters, the combined ones).
//
// Zone files:   <prefix><cluster><suffix>-z<part>[.t<counter>].<ext>
//               FieldView "-grid"/"-sol" .fvuns, CGNS .cgns, own format
//               "-grid"/"-sol" .vessa. The counter stamp only for sequential plots.
// Layouts:      <prefix><cluster><suffix>[-t<counter>].fvlayout: the line
//               "FIELDVIEW LAYOUT 1", then per part of the cluster its zone
//               file name (prefix cut after its last '/'), "*" and ".".
// Combined:     <prefix>grid-grid-combined / grid-sol-combined (FieldView),
//               <prefix>grid-combined (CGNS): the header and every cluster's
//               part lines in cluster order.
#include <string>

struct zone_worker_t;
struct plot_t;
struct cluster_t;
struct output_staged_t;

// The name of a zone file of the plot.
std::string plot_zone_file(const plot_t* plot, const char* cluster, const char* suffix, unsigned part,
                           const char* extension, long counter);

// Writes the files of the worker's zone; every writer is tried. 1, or 0
// after the writer's message. With a staged list the files stay staged in
// it (output/output_file.h) for the caller to publish with the other ranks'.
int sys_uns_zone_plot(const zone_worker_t* worker, const plot_t* plot, long counter,
                      output_staged_t* staged = nullptr);

// After the zone pass: the master writes the layout files of every cluster
// from the parts table, so a cluster none of whose parts it holds still
// gets its layout; then the combined layouts. With a staged list they are
// staged in it and the flag is this rank's; without one they are renamed
// into place and the flag is agreed over the own designation (collective).
// 0 after message 14 or 17.
int plot_layouts_write(const plot_t* plot, long counter, output_staged_t* staged = nullptr);

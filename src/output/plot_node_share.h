#pragma once
// Plot values at the nodes a zone holds only through its halo cells.
//
// A zone holds every cell that shares a node with one of its own cells (its
// halo reaches them), so at the nodes of its own cells its averages over
// the cells around a node, and over their wall faces, are those of the whole
// grid. Around the other nodes of its halo cells it misses cells and wall
// faces. Such a node takes its values from the zone that owns one of its
// halo cells, where it is a node of an own cell: every zone's file then
// gives a node the value of the whole grid, whatever the partition. The
// items that belong to the zone itself (its rank, part and owner marks, and
// the residual of its own cells) are never borrowed.
//
// At a plot step, on every rank of the designation:
//   plot_node_share_t share;
//   share.ask(plots);                    // collective: who lends which node
//   zone pass: share.lend(worker)        // after the zone's output sweeps
//   share.deliver();                     // collective: the lent values come
//   plot_node_share_install(&share);     // the writers' plot_zone_values use it
//   zone pass: the writers
//   plot_node_share_install(nullptr);
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/status.h"

struct plot_t;
struct zone_worker_t;

class plot_node_share_t {
 public:
  // Collective over the designation: the nodes of every zone of this rank
  // that are no node of an own cell, asked of their lenders, and the nodes
  // other zones ask of this rank's. 0 on every rank after message 42 (MPI)
  // or 6 (memory).
  [[nodiscard]] int ask(const std::vector<const plot_t*>& plots);
  // The values of every item of the plots at the nodes asked of the
  // worker's zone; its state must be expanded for output.
  [[nodiscard]] success_t lend(const zone_worker_t* worker);
  // Collective: the lent values to the zones that asked for them.
  [[nodiscard]] int deliver();

  // The borrowed value of a plot's item at a node of a zone, when the zone
  // borrows that node; false otherwise.
  bool borrowed(std::uint32_t zone, std::uint32_t node, const plot_t* plot, std::size_t item, double* value) const;

 private:
  std::vector<const plot_t*> plots_;
  std::vector<std::size_t> first_item_;  // per plot, its first column in a row of values
  std::size_t width_ = 0;                // values per node: every item of every plot
  std::vector<int> asked_counts_;        // requests per rank, this rank's
  std::vector<int> answer_counts_;       // requests per rank, of the others
  std::vector<std::uint32_t> answers_;   // received (lender zone, cluster node number) pairs
  std::vector<double> lent_;             // a row per received request
  std::vector<double> got_;              // a row per request of this rank
  // Per zone of this rank: local node -> its row in got_.
  std::vector<std::unordered_map<std::uint32_t, std::uint32_t>> rows_;
};

// The share the writers of the running plot step read (null: none).
void plot_node_share_install(const plot_node_share_t* share);

// Item `item` of the plot at every node of the worker's zone: the zone's own
// values, the borrowed ones at the nodes it borrows.
void plot_zone_values(const zone_worker_t* worker, const plot_t* plot, std::size_t item, std::vector<double>* values);

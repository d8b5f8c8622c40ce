#pragma once
// The options every system of an ablating solid accepts on its "--system"
// line before its own ("-freeze", "-implicit.jacobi", "-test.linear.solver",
// "-damp", "-relax", "-relax.adaptive", "-iteration.convergence", "-table",
// "-plot", "-log"), their messages, and what the common flags do to the
// operation slots once the line is read.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "core/system_list.h"

// The words of the line after "-type" and "-name", the model word
// "-ablation" last: it ends the words but is never taken as a value, so an
// option at the end of the line misses its value.
class ablation_words_t {
 public:
  ablation_words_t(const char* line, const std::vector<std::string>& args);
  const char* line() const { return line_; }
  bool at_end() const { return pos_ >= end_; }
  const char* next() { return at_end() ? nullptr : args_[pos_++].c_str(); }
  const char* peek() const { return at_end() ? nullptr : args_[pos_].c_str(); }
  std::size_t remaining() const { return end_ - pos_; }
  // A value: message 4 with `missing` at the end of the words.
  int word(const char** value, const char* missing);
  // A number: message 4 with `missing` at the end, message 5 naming the
  // word when it is not wholly a finite number (or not an integer).
  int real(double* value, const char* missing);
  int integer(std::int32_t* value, const char* missing);

 private:
  const char* line_;
  const std::vector<std::string>& args_;
  std::size_t end_;
  std::size_t pos_ = 0;
};

// A table or plot item of a system: its keyword, quantity code and the
// labels of its table column and plot variable. A keyword may stand for
// several quantities (several entries of one keyword, added in order).
struct ablation_item_t {
  const char* keyword;
  int code;
  const char* table_label;
  const char* plot_label;
};

// Reads the common option w and its values. 1 read, 0 failed (its message
// printed on every rank), -1 when w is no common option. `items` are the
// system's table and plot items, `plot_only` the further items of its plots;
// `outputs` false refuses "-table" and "-plot" as unknown.
int ablation_read_common(ablation_words_t& words, const char* w, system_t* system,
                         std::span<const ablation_item_t> items, bool outputs = true,
                         std::span<const ablation_item_t> plot_only = {});

// The element geometry every system of the solid reads (cell centroids,
// volumes and weights, the face arrays), requested in the finite-element
// storage tables.
void ablation_claim_element_geometry();
// Appends a node slot to the finite-element node exchange (once). 1, or 0
// after message 6.
int ablation_exchange_node_slot(std::uint32_t slot);

// What the common flags do to the node slots and operations: the Jacobi set
// and its copy kernel, the linear-residual sum, the forward update. Call
// after the system's node sets are numbered.
void ablation_common_finish(system_t* system);

// How the solid's nodes are solved: with PETSc, the assembled finite-element
// system and its solution; without it, the nodes sum their own residual.
void ablation_install_fe_solve(system_t* system, bool petsc);

// The head of a system's help: the rule, the type its options are for and
// the line that introduces its plot items.
void ablation_help_head(std::FILE* stream, const char* type);

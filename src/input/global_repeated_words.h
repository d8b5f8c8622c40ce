#pragma once
// Sub-options take the last value given on their line. A sub-option that a
// line gives twice with different values is more often a slip than meant
// ("-T 2000 ... -T 300" runs at 300 K), so the check of the main options
// warns about it before any line is parsed (message 173, naming the line,
// the word and both values). The sub-options that a line may repeat by
// design are not compared: the lists of "-log", "-plot" and "-table" items,
// the components of a material, the motion laws of a cluster and
// "-line.search", each of whose words takes one option of its own.
#include <string>
#include <vector>

struct repeated_word_t {
  std::string word;   // the sub-option, with its option word for "-line.search"
  std::string first;  // the value given first
  std::string last;   // the value taken
  bool operator==(const repeated_word_t&) const = default;
};

// The sub-options of one option line given more than once with different
// values, in the order of their first appearance. Lines of the main options
// whose sub-options repeat by design (--parallel, --tabulate, --petsc, --var,
// --vertex, --def, --lib, --domain and the modes) give none.
std::vector<repeated_word_t> global_repeated_words(const char* line);

// Message 173 at warning level, on the master, for each repeated sub-option
// of every line of g_lines.
void global_warn_repeated_words();

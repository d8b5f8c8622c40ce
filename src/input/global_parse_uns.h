#pragma once
// The "--uns" lines: one cluster (grid block) per line, with its grid
// source, transform, checksum settings, solver side, monitor-log items,
// material and motion. World rank 0 parses them first and has the grids
// converted and partitioned; the other ranks parse the same lines after the
// cache keys were broadcast and build the same clusters without file work.
#include <vector>

// The pass of "--uns": every line through global_parse_cluster; a parsed
// line is removed, the first failing one stops the pass with 0.
int global_parse_uns_lines(void* unused);

// Parses one line of the given grid kind (2: unstructured) and registers the cluster.
int global_parse_cluster(const char* line, int kind);

// Replaces every occurrence of one character, in place.
void global_replace_char(char* text, char from, char to);

// The number of parts the grid of a cluster of the designation is read in:
// the size of the designation's group, or "-mimik.distributed.parts" when
// that size is 1 or less and the value is set.
int global_parts_count_of(int designation);
int global_parts_count();

// A monitor-log item of the cluster and boundary-condition lines: its
// quantity code (-1 for an unknown word) and column label.
int global_log_item_code(const char* word, const char** label);

// The motion items of a cluster's "-log" (its rigid-body state) and their
// groups, in the order of the parser's tables; the help lists every one.
std::vector<const char*> global_dof_log_words();

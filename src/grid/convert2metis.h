#pragma once
#include <string>
#include <vector>
// The converted-grid cache and conversion driver: the grid of a cluster is
// converted and partitioned once, kept beside its input under a key made of
// the checksum signature of the input files, and found again by later runs.
//
// Products of key K for n parts and cluster name N: "%s/%s#%s~%d~%s" of
// (directory, input base name, K, n, N). Conversions are staged under a
// temporary prefix and published by renaming, the partition file last, so
// a product set whose ".rnk+32" exists is complete. The records that find
// the products again (breadcrumbs and shortcut files) lie beside the input,
// or in the save directory where the input's directory takes no writes.
#include <cstdint>

#include "grid/uns_signature.h"

// The form of every grid converter: input prefix, output prefix, two
// selectors (STAR-CD block; CGNS base and zone). 1 when the files are written.
using grid_convert_f = int (*)(const char* input, const char* output, const char* first, const char* second);

inline constexpr std::size_t CONVERT_KEY_MAX = 1027;  // characters of a cache key

// Returns the product prefix (malloc'ed, owned by the caller), or null after
// a message. World rank 0 computes the signature, looks the key up and
// converts; every other rank builds the same prefix from the key rank 0
// registered for the id (cluster_name_get) and touches no file.
char* convert2metis_full(std::uint32_t id, const char* input, const char* name, const char* save_dir,
                         const char* load_dir, int nparts, const char* metis_options, grid_convert_f convert,
                         const char* first, const char* second, grid_signature_f signature, int sections,
                         const char* format);

// 1 when text can be a component of a cache path: not empty, no "/", no "..".
int convert2metis_valid_component(const char* text);

// 1 when every file of the product set of the prefix exists (".cnt+32" only
// when finite-element systems are declared).
int bin_files_exist(const char* prefix);

// Makes the product set of source available under target: hard links, or
// copies where no link can be made (another file system); each file appears
// complete under its name, the partition file last. Nothing is done when
// both prefixes already name the same files. 0 after message 17.
int bin_files_link(const char* target, const char* source);

// Publishes a staged product set under target by renaming, the partition
// file last; removes what is left of the staged files either way.
int bin_files_publish(const char* target, const char* staged);

// The prefixes where the product set of another part count may lie, for a
// cluster whose products are at `prefix` (a cache product "dir/base#K~n~N",
// N the cluster's name) converted from the grid `source` (its input prefix,
// or null): the breadcrumbs recorded for K and nparts in dir and beside the
// source, then dir, the folder of the load prefix and the source's folder
// (as the cache searches them). Empty when prefix is not a cache product (a
// grid given ready-converted).
std::vector<std::string> bin_files_candidates(const char* prefix, const char* name, int nparts, const char* load_prefix,
                                              const char* source = nullptr);

// 1 when prefix is a cache product "dir/base#K~n~N" (N the cluster's name).
bool bin_files_is_product(const char* prefix, const char* name);

// The prefixes "<folder>/<base>#<any key>~<nparts>~<name>" whose file
// "<prefix><suffix>" lies in dir, the load prefix's folder or the source's
// folder (in that order, by name within a folder): the products of the
// grid's conversions for nparts, whatever key a run gave them, and of any
// other grid of the same base name. Empty when prefix is not a cache product.
std::vector<std::string> bin_files_products_of_any_key(const char* prefix, const char* name, int nparts,
                                                       const char* load_prefix, const char* source, const char* suffix);

// Removes every file of the product set (and the scratch file) of a prefix.
void bin_files_remove(const char* prefix);

// The prefix under which this process stages a product set before it is
// published as target: target + "~" + kind + "<pid>@<host>" (kind "part" or
// "split"), so that a set left by a killed process can be told from one
// still being written.
std::string bin_files_staged(const std::string& target, const char* kind);

// 1 when the folder of an output prefix exists and can be written; else 0
// after message 14 naming the first output file, so that a user is never
// shown the name of a staged file.
int bin_files_output_folder(const char* output);

// Removes the staged sets left behind by processes of this host that are no
// longer running, among the files whose names begin with start (a path:
// the folder, then the beginning of the file names). Sets of live processes
// and of other hosts are left alone.
void bin_files_remove_stale(const std::string& start);

// The converter modes: converts input into output and partitions it into
// nparts with the METIS options of the command line; the files appear under
// output only when both steps succeeded.
int bin_convert_and_partition(int (*convert)(const char* input, const char* output), const char* input,
                              const char* output, long nparts, const char* line);

// "%X" of the CRC-32 of the text's characters.
int uns_signature_string(char buffer[16], const char* text);

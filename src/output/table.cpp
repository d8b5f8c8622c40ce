/*
 * Keeps the list of output tables and turns the rows sampled on all ranks into the text of a table
 * file. Tables are appended under a registered name and then receive their columns, here or
 * through the callback installed at init. For an output, each rank packs its zones into one flat
 * array of doubles, the master unpacks the gathered array, groups and sorts the rows by cluster,
 * and formats them as lines. The row width, leading values plus columns, is not sent along, so
 * every rank must hold the same columns for a table. Writing and the pass over the tables end in a
 * reduction that every rank has to reach.
 */
#include "output/table.h"

#include <mpi.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <new>

#include "core/file.h"
#include "core/log.h"
#include "core/output_columns.h"
#include "core/parallel.h"
#include "core/unique.h"
#include "grid/cluster.h"
#include "output/gather.h"
#include "output/output_file.h"

namespace {

// Owns the tables; a table's position is its index. Growing the list moves only the pointers, so a
// table address handed out earlier stays valid until the list is cleared.
std::vector<std::unique_ptr<output_table_t>> g_tables;

const char* const kLeadingNames[4] = {"x", "y", "z", "l"};

// Adapter with the signature the column registry calls: it resolves the index to a table and gives
// 0 when there is no such table.
int add_to_table(std::uint32_t index, int code, int system, const char* quantity, const char* system_name)
{
  output_table_t* table = table_get(index);
  return table && system_table_add_column(table, code, system, quantity, system_name);
}

// Pads to 24 characters: two blanks, 21 for the text, one blank. Text of more than 60 characters
// is cut to fit the buffer.
std::string cell(const char* text)
{
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "  %21s ", text);
  return buffer;
}

// A two-digit exponent fills the 21 places exactly: sign, digit, point, 14 digits and four for the
// exponent, as in +1.00000000000000e+00. A three-digit exponent makes the cell one character
// wider.
std::string number(double v)
{
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%+.14e", v);
  return cell(buffer);
}

const char* const kLineEnd = "  \n";

// The gathered rows of one cluster, part by part.
struct cluster_rows_t {
  std::uint32_t cluster;
  // Whole rows back to back, so value k of row r is at r * width + k.
  std::vector<double> rows;
};

// The four heading lines are written even when no cluster has a row.
std::string vertical(const output_table_t& t, const std::vector<cluster_rows_t>& clusters)
{
  const std::uint32_t lead = table_leading(t), width = lead + static_cast<std::uint32_t>(t.columns.size());
  std::string dashes = "#  ", names = "#  ", systems = "#  ";
  for (std::uint32_t k = 0; k < width; ++k) dashes += cell("---------------------");
  for (std::uint32_t k = 0; k < lead; ++k) names += cell(kLeadingNames[k]), systems += cell("");
  for (const plot_variable_t& c : t.columns) names += cell(c.variable), systems += cell(c.system_name);
  std::string text = dashes + kLineEnd + names + kLineEnd + systems + kLineEnd + dashes + kLineEnd;
  for (const cluster_rows_t& c : clusters)
    for (std::size_t r = 0; r + width <= c.rows.size(); r += width) {
      text += "   ";
      for (std::uint32_t k = 0; k < width; ++k) text += number(c.rows[r + k]);
      text += kLineEnd;
    }
  return text;
}

// Every cluster gets its coordinate lines before its column lines.
std::string horizontal(const output_table_t& t, const std::vector<cluster_rows_t>& clusters)
{
  const std::uint32_t lead = table_leading(t), width = lead + static_cast<std::uint32_t>(t.columns.size());
  std::string text;
  for (const cluster_rows_t& c : clusters)
    for (std::uint32_t k = 0; k < width; ++k) {
      text += "# ";
      char name[64];
      std::snprintf(name, sizeof(name), "%21s ", k < lead ? kLeadingNames[k] : t.columns[k - lead].text);
      text += name;
      // Steps by whole rows to pick one value per point: with width 5 and k = 1 it reads positions
      // 1, 6, 11 and so on.
      for (std::size_t r = 0; r + width <= c.rows.size(); r += width) text += number(c.rows[r + k]);
      text += kLineEnd;
    }
  return text;
}

// The table written before (nothing when there is none, or when it is not a regular file).
std::string read_all(const std::string& path)
{
  std::string text;
  return file_read_whole(path.c_str(), &text) ? text : std::string();
}

// Packs this rank's zones as (cluster, part, value count, key count, values..., keys...).
std::vector<double> pack(const std::vector<table_zone_rows_t>& mine)
{
  // The numbers travel as doubles so that one array of one MPI type holds everything; 32-bit
  // values are exact in a double. A zone without rows still sends its four leading values.
  std::vector<double> out;
  for (const table_zone_rows_t& z : mine) {
    out.insert(out.end(), {static_cast<double>(z.cluster), static_cast<double>(z.part), static_cast<double>(z.rows.size()),
                           static_cast<double>(z.keys.size())});
    out.insert(out.end(), z.rows.begin(), z.rows.end());
    out.insert(out.end(), z.keys.begin(), z.keys.end());
  }
  return out;
}

// Puts the rows of a cluster in the order of their keys, when every row has
// one, so the order does not depend on how the cluster was partitioned.
void order_by_keys(cluster_rows_t* c, const std::vector<double>& keys, std::uint32_t width)
{
  const std::size_t nrows = c->rows.size() / width;
  // Without exactly two keys per row the rows stay in part order, since a key could not be matched
  // to its row.
  if (keys.size() != 2 * nrows) return;
  std::vector<std::size_t> order(nrows);
  for (std::size_t r = 0; r < nrows; ++r) order[r] = r;
  // Sorts row numbers rather than rows, by first key and then second; rows with equal keys keep
  // their part order.
  std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) {
    return keys[2 * a] != keys[2 * b] ? keys[2 * a] < keys[2 * b] : keys[2 * a + 1] < keys[2 * b + 1];
  });
  std::vector<double> sorted;
  sorted.reserve(c->rows.size());
  for (const std::size_t r : order) sorted.insert(sorted.end(), c->rows.begin() + r * width, c->rows.begin() + (r + 1) * width);
  c->rows = std::move(sorted);
}

// Reverses pack and merges the zones of each cluster. A zone of two rows of width 5 with keys has
// n = 10 and k = 4, so the next zone starts 4 + 14 = 18 values later.
std::vector<cluster_rows_t> unpack(const std::vector<double>& all, std::uint32_t width)
{
  std::vector<table_zone_rows_t> zones;
  for (std::size_t i = 0; i + 4 <= all.size();) {
    table_zone_rows_t z{static_cast<std::uint32_t>(all[i]), static_cast<std::uint32_t>(all[i + 1]), {}, {}};
    const auto n = static_cast<std::ptrdiff_t>(all[i + 2]), k = static_cast<std::ptrdiff_t>(all[i + 3]);
    const auto first = all.begin() + static_cast<std::ptrdiff_t>(i + 4);
    z.rows.assign(first, first + n);
    z.keys.assign(first + n, first + n + k);
    i += 4 + static_cast<std::size_t>(n + k);
    zones.push_back(std::move(z));
  }
  // Brings the zones of a cluster together, whatever rank they came from; the grouping below
  // compares a zone only with the last cluster opened.
  std::stable_sort(zones.begin(), zones.end(), [](const table_zone_rows_t& a, const table_zone_rows_t& b) {
    return a.cluster != b.cluster ? a.cluster < b.cluster : a.part < b.part;
  });
  std::vector<cluster_rows_t> clusters;
  std::vector<std::vector<double>> keys;
  for (const table_zone_rows_t& z : zones) {
    // Both lists grow together, so keys[c] belongs to clusters[c].
    if (clusters.empty() || clusters.back().cluster != z.cluster) clusters.push_back({z.cluster, {}}), keys.emplace_back();
    clusters.back().rows.insert(clusters.back().rows.end(), z.rows.begin(), z.rows.end());
    keys.back().insert(keys.back().end(), z.keys.begin(), z.keys.end());
  }
  for (std::size_t c = 0; c < clusters.size(); ++c) order_by_keys(&clusters[c], keys[c], width);
  return clusters;
}

}  // namespace

int system_table_init()
{
  g_tables.clear();
  output_columns_install(OUTPUT_COLUMN_TABLE, add_to_table);
  return 1;
}

void system_table_free() { g_tables.clear(); }

std::uint32_t table_count() { return static_cast<std::uint32_t>(g_tables.size()); }

output_table_t* table_get(std::uint32_t index) { return index < g_tables.size() ? g_tables[index].get() : nullptr; }

output_table_t* system_table_ctor(std::uint32_t id, const char* name, const char* prefix, int interval, int sequential,
                                  int horizontal, const double point[3], const double vector[3], std::uint16_t bc,
                                  int method)
{
  // Registers the position the table is about to take, so nothing may be appended to the list
  // between this call and the push_back.
  const unique_t* entry = unique_add(id, table_count(), UNIQUE_TABLE, name);
  if (!entry) return nullptr;
  auto t = std::unique_ptr<output_table_t>(new (std::nothrow) output_table_t{});
  if (!t) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), sizeof(output_table_t));
    return nullptr;
  }
  t->name = entry->name;
  t->id = entry->id;
  t->idx = entry->index;
  t->prefix = prefix;
  t->interval = interval;
  t->sequential = sequential;
  t->horizontal = horizontal;
  for (int a = 0; a < 3; ++a) t->point[a] = point[a], t->vector[a] = vector[a];
  t->bc = bc;
  t->method = method;
  t->last = 0;
  g_tables.push_back(std::move(t));
  return g_tables.back().get();
}

int system_table_add_column(output_table_t* table, int code, int system, const char* quantity,
                            const char* system_name)
{
  try {
    table->columns.push_back(plot_variable_make(code, system, quantity, system_name));
  } catch (const std::bad_alloc&) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), sizeof(plot_variable_t));
    return 0;
  }
  return 1;
}

int system_table_pass(table_task_f task, void* argument)
{
  int ok = 1;
  // The task stands before ok so that it still runs for the later tables after a failure; a
  // collective task would otherwise be called on some ranks only.
  for (std::uint32_t i = 0; i < table_count(); ++i) ok = task(table_get(i), argument) && ok;
  return mpi_and_reduce_own(ok);
}

std::uint32_t table_leading(const output_table_t& table) { return table.method == TABLE_RAY ? 4 : 3; }

// With prefix "out/", name "wall" and sequential set, counter 20 gives "out/wall-t20.tbl" and
// counter 0 "out/wall.tbl"; prefix "out/cut" gives "out/cut-t20.tbl". A table that is not
// sequential has the same file name at every counter.
std::string table_file_name(const output_table_t& table, long counter)
{
  std::string base = table.prefix;
  if (base.empty() || base.back() == '/') base += table.name;
  if (table.sequential && counter != 0) base += "-t" + std::to_string(counter);
  return base + ".tbl";
}

int table_write(const output_table_t& table, long counter, const std::vector<table_zone_rows_t>& mine)
{
  std::vector<double> all;
  // Every rank takes part, also one with no zones to give.
  int ok = output_gather_on_master(pack(mine), MPI_DOUBLE, &all);
  if (ok && parallel_is_mstr()) {
    const std::string path = table_file_name(table, counter);
    const std::vector<cluster_rows_t> clusters =
        unpack(all, table_leading(table) + static_cast<std::uint32_t>(table.columns.size()));
    // A horizontal table grows: the old lines are carried into the new file.
    const std::string text =
        table.horizontal ? read_all(path) + horizontal(table, clusters) : vertical(table, clusters);
    output_file_t f(path, FILE_ASCII, 4, 8, 0);
    if (f.ok() && !file_write_text(f.stream(), text.c_str())) f.fail();
    ok = f.stream() ? f.commit() : 0;
  }
  // Outside the master branch because all ranks must join; the other ranks contribute the result
  // of their gather.
  return mpi_and_reduce_own(ok);
}

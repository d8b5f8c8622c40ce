// The "Equilibrium Tables" start-up section, the "--tabulate" help and the
// text dumps of a table.
#include <cstdio>
#include <string>

#include "core/file.h"
#include "core/log.h"
#include "gas/hype_table.h"
#include "core/system_model.h"

// Returns 1 when there is nothing to report, either because the gas is of another kind or because
// no table is registered; 0 is kept for a registry that has tables but lacks "r.pT".
int hype_table_print(std::FILE* stream)
{
  if (system_flow_gas() != SYSTEM_GAS_EQUILIBRIUM) return 1;
  log_section(LOG_RANK_MSTR, stream, LOG_LEVEL_INF, "Equilibrium Tables");
  // Tested after the section title is logged, so an equilibrium run without tables still shows the
  // heading.
  if (hype_table_count() == 0) return 1;
  // This one table speaks for the whole set: its type, distribution, folder, axis limits and
  // composition are what the section shows.
  const hype_table_t* t = hype_table_get_by_name("r.pT");
  if (!t) {
    // An equilibrium gas without its density table cannot run.
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 4, "Equilibrium Tables", "r.pT");
    return 0;
  }
  log_fprintf(LOG_RANK_MSTR, stream, LOG_LEVEL_INF, 82, t->type, t->distribution, t->key);
  log_fprintf(LOG_RANK_MSTR, stdout, LOG_LEVEL_INF, 84, t->axis[0].min, t->axis[0].max, t->axis[1].min, t->axis[1].max);
  log_fprintf(LOG_RANK_MSTR, stdout, LOG_LEVEL_INF, 83, t->composition);
  return 1;
}

// Option names are passed as arguments instead of being written into the format strings, so a line
// that refers to another option, such as the one for "create", shows it in the same spelling. The
// result is 1 whatever the stream does.
int hype_table_help(std::FILE* f)
{
  std::fprintf(f, "%s $name\n", "-name");
  std::fprintf(f, "\tSets the name of the table.\n");
  std::fprintf(f, "%s $type\n", "-type");
  std::fprintf(f, "\tSets the type of the tabulate: create | read.kavex | read.outer. \n");
  std::fprintf(f, "\t  create    : create new kavex tables. required %s,%s and %s as well.\n", "-key", "-distribution",
               "-pT.chemistry");
  std::fprintf(f, "\t  read.kavex: read an existing kavex tables. required %s as well.\n", "-key");
  std::fprintf(f, "\t    tables of a mixture bring it; a %s line must declare the same species, order and fractions.\n",
               "--multi.component.gas");
  std::fprintf(f, "\t  read.outer: read an existing tables from non-kavex engine. required %s as well.\n",
               "-outerTables");
  std::fprintf(f, "%s $distribution\n", "-distribution");
  std::fprintf(f, "\tSets the distribution of the tables: linear | log | tanh. \n");
  std::fprintf(f, "%s $key\n", "-key");
  std::fprintf(f, "\tSets the path to the hype tables - saving or loading.\n");
  std::fprintf(f, "%s $pT.chemistry\n", "-pT.chemistry");
  std::fprintf(f, "\tCreate all tables using the given pressure and Temperature data.\n");
  // The "<" and ">" lines show the block form of this option: one such block describes one axis,
  // with its name, node count and limits.
  std::fprintf(f, "\t<\n");
  std::fprintf(f, "\t  %s  p | T [name of parameter. p - pressure, T - temperature].\n", "-name");
  std::fprintf(f, "\t  %s    400 [number of elements].\n", "-n");
  std::fprintf(f, "\t  %s  600 [minimun value of the parameter].\n", "-min");
  std::fprintf(f, "\t  %s  3e5 [maximun value of the parameter].\n", "-max");
  std::fprintf(f, "\t>\n");
  std::fprintf(f, "%s $outerTables\n", "-outerTables");
  std::fprintf(f, "\tSets the names of the tables in the given key(path).\n");
  std::fprintf(f, "\t<\n");
  std::fprintf(f, "\t  /path/to/first/table\n");
  std::fprintf(f, "\t  /path/to/second/table\n");
  std::fprintf(f, "\t  ...\n");
  std::fprintf(f, "\t  /path/to/last/table\n");
  std::fprintf(f, "\t>\n");
  std::fprintf(f, "%s $pT.all\n", "-pT.all");
  std::fprintf(f, "\tCreate all tables from the equation of state named by %s, with the same blocks as %s.\n", "-name",
               "-pT.chemistry");
  return 1;
}

namespace {

// The dump "<prefix><table name>", written by `write` under "<name>.tmp"
// (a new file: a link planted there is refused and left as it is) and
// renamed into place when complete. 1, or 0 after message 14 (the
// temporary) or 17 (the dump).
template <class Write>
int write_dump(const char* prefix, const hype_table_t* t, Write write)
{
  // The path has no folder part, so the dump lands in the working directory.
  const std::string path = std::string(prefix) + t->name;
  const std::string temporary = path + ".tmp";
  // The owner is given the temporary name along with the stream; the final name does not appear on
  // disk until the rename below.
  file_stream_owner_t f(file_fopen_new(temporary.c_str(), "w"), temporary);
  if (!f) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, temporary.c_str());
    return 0;
  }
  const bool written = write(f.get());
  // The close comes first in the condition so that it happens whether or not the writer succeeded,
  // and because buffered output can still fail at that point. The rename runs just when both went
  // well; otherwise the temporary is removed and an earlier dump under the final name stays as it
  // was.
  if (!f.close() || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, path.c_str());
    return 0;
  }
  return 1;
}

}  // namespace

// One line per node with index, coordinate and value. Coordinates are rounded to five decimals and
// values to eight, so nodes closer than about 1e-5 can look equal in the text, and the dump does
// not reproduce the stored doubles exactly.
int export_hype1_table(const hype_table_t* t)
{
  // The writer returns false at the first failed print, which makes write_dump discard the partial
  // file.
  return write_dump("hype1_tbl_", t, [t](std::FILE* f) {
    for (std::uint32_t i = 0; i < t->axis[0].total; ++i)
      if (std::fprintf(f, "%d %.5lf %.8lf \n ", static_cast<int>(i), t->axis[0].nodes[i], t->values[i]) < 0)
        return false;
    return true;
  });
}

// Lines are grouped by the axis 0 index with axis 1 running fastest, the opposite of the order in
// memory.
int export_hype2_table(const hype_table_t* t)
{
  return write_dump("hype2_tbl_", t, [t](std::FILE* f) {
    // The row length of the value array: with T0 = 5, i = 2 and j = 3 the value is number 2 + 3 *
    // 5 = 17. Using the total of axis 1 here would pick wrong values on a grid that is not square.
    const std::uint32_t T0 = t->axis[0].total;
    for (std::uint32_t i = 0; i < T0; ++i)
      for (std::uint32_t j = 0; j < t->axis[1].total; ++j)
        if (std::fprintf(f, "%d  %d %.5lf %.5lf %.8lf \n ", static_cast<int>(i), static_cast<int>(j),
                         t->axis[0].nodes[i], t->axis[1].nodes[j], t->values[i + j * T0]) < 0)
          return false;
    return true;
  });
}

int export_hype3_table(const hype_table_t* t)
{
  const int ok = write_dump("hype3_tbl_", t, [](std::FILE*) { return true; });
  kavex_assert_msg(t->naxes < 3 || !t->axis[2].nodes, "export_hype3_table");
  return ok;
}

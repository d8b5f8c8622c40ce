/*
 * Checks the option lines in g_lines against the known main options, then walks them to set run
 * flags and start run modes. global_check_main_options only reads the list, while
 * global_parse_commands_lines takes out the lines whose flags it has set and leaves the other
 * lines in place. A mode returns 0 to the caller on success and on failure alike, so
 * g_run.finished_early is what tells the two apart.
 */
#include "input/global_main_options.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/global.h"
#include "core/global_settings.h"
#include "core/list.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "grid/bin_reorder_split.h"
#include "grid/cgns2bin.h"
#include "grid/cluster.h"
#include "grid/convert2metis.h"
#include "grid/str2bin.h"
#include "input/global_help.h"
#include "input/global_repeated_words.h"
#include "system/sys_uns_cnv.h"

namespace {

// The check accepts these, in this order.
const char* const kAccepted[] = {
    g_kw_h, g_kw_vessa_help, g_kw_n, g_kw_new, g_kw_lib, g_kw_parallel, g_kw_petsc, g_kw_var, g_kw_def, g_kw_vertex,
    g_kw_equation_of_state, g_kw_tabulate, g_kw_multi_component_gas, g_kw_material, g_kw_molecular, g_kw_log,
    g_kw_table, g_kw_plot, g_kw_pcd, g_kw_bc, g_kw_solve, g_kw_system, g_kw_uns, g_kw_str, g_kw_uni, g_kw_cnv2cnv,
    g_kw_star2metis, g_kw_cgns2metis, g_kw_star2split, g_kw_dry_run, g_kw_no_restart_save, g_kw_post, g_kw_domain,
    g_kw_init,
};

bool accepted(const char* line)
{
  for (const char* keyword : kAccepted)
    if (option_line_is(line, keyword)) return true;
  return false;
}

// A mode that did its whole job ends the run with success.
int finished()
{
  // Reached only once the job is complete: a converter that fails returns a plain 0 and leaves
  // this flag as it was.
  g_run.finished_early = 1;
  return 0;
}

int mode_help(int (*printer)(std::FILE*))
{
  printer(stdout);
  std::fflush(stdout);
  return finished();
}

// Gives log_print_whats_new the one-argument shape that mode_help expects.
int print_whats_new(std::FILE* stream) { return log_print_whats_new(stream, nullptr); }

// "--star2metis $prefix #parts $output" and "--cgns2metis" alike.
int mode_convert_metis(const char* line, bool cgns)
{
  const std::vector<std::string> words = option_split_words(line);
  // words[0] is the option itself, so four words mean input, part count and output.
  if (words.size() < 4) return option_error_reason(line, "missing parameters");
  long parts = 0;
  if (!option_parse_long(words[2].c_str(), &parts)) return option_error_not_number(line, words[2].c_str());
  if (parts < 1) return option_error_reason(line, "n must be greater than zero");
  const char* input = words[1].c_str();
  const char* output = words[3].c_str();
  // Every base and zone of a CGNS file is read.
  auto cgns_all = [](const char* in, const char* out) { return cgns2bin_convert(in, out, nullptr, nullptr); };
  // The unary plus turns the captureless lambda into a plain function pointer, so both arms of the
  // conditional are function pointers.
  if (!bin_convert_and_partition(cgns ? +cgns_all : str2bin_convert, input, output, parts, line)) return 0;
  return finished();
}

// "--star2split $prefix #x #y #z [$output]": without an output prefix the
// converted grid is written under the input prefix.
int mode_star2split(const char* line)
{
  const std::vector<std::string> words = option_split_words(line);
  if (words.size() < 5) return option_error_reason(line, "missing star2split x, y, or z splits");
  long splits[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const char* word = words[2 + static_cast<std::size_t>(i)].c_str();
    if (!option_parse_long(word, &splits[i])) return option_error_not_number(line, word);
  }
  // All three words are parsed before any range is looked at, so "0 x 2" is reported for the x and
  // not for the zero.
  if (splits[0] < 1 || splits[1] < 1 || splits[2] < 1)
    return option_error_reason(line, "x, y, and z splits must be greater than zero");
  const char* input = words[1].c_str();
  const char* output = words.size() >= 6 ? words[5].c_str() : input;
  if (!bin_convert_and_split(input, output, splits[0], splits[1], splits[2])) return 0;
  return finished();
}

int mode_cnv2cnv(const char* line)
{
  if (!cnv2cnv(line)) return 0;
  return finished();
}

int mode_listing()
{
  global_print_input_listing(stdout);
  std::fflush(stdout);
  return finished();
}

// What the walk over g_lines does next: keep the line and go on, drop it and go on, or return at
// once with the mode's result.
enum class line_action { none, removed, stop };

// Decides one line: a flag is set and its line removed, a mode runs (its
// result in *result), or the line is none of these.
line_action decide(const char* line, int* result)
{
  auto stop = [result](int r) {
    *result = r;
    return line_action::stop;
  };
  // The mode runs while the argument of stop is evaluated, so its work is over when the action
  // comes back. Lines are decided in list order: a "--dry.run" that stands after a converter line
  // is not yet set when the converter runs.
  if (option_line_is(line, g_kw_h)) return stop(mode_help(global_print_help));
  if (option_line_is(line, g_kw_vessa_help)) return stop(mode_help(global_print_quantity_lists));
  if (option_line_is(line, g_kw_new)) return stop(mode_help(print_whats_new));
  if (option_line_is(line, g_kw_no_restart_save)) {
    g_no_restart_save = 1;
    return line_action::removed;
  }
  if (option_line_is(line, g_kw_n)) return stop(mode_listing());
  if (option_line_is(line, g_kw_cnv2cnv)) return stop(mode_cnv2cnv(line));
  if (option_line_is(line, g_kw_star2metis)) return stop(mode_convert_metis(line, false));
  if (option_line_is(line, g_kw_cgns2metis)) return stop(mode_convert_metis(line, true));
  if (option_line_is(line, g_kw_star2split)) return stop(mode_star2split(line));
  if (option_line_is(line, g_kw_dry_run)) {
    g_dry_run = 1;
    return line_action::removed;
  }
  if (option_line_is(line, g_kw_post)) {
    // One "--post" line has the effect of "--dry.run" and "--no.restart.save" together.
    g_dry_run = 1;
    g_no_restart_save = 1;
    return line_action::removed;
  }
  return line_action::none;
}

}  // namespace

int global_check_main_options(void*)
{
  for (list_t* node = g_lines; node; node = node->next) {
    const char* line = static_cast<const char*>(node->data);
    if (!accepted(line)) return option_error(line);
  }
  // Reached only when every line was accepted; the warnings do not change the result.
  global_warn_repeated_words();
  return 1;
}

int global_parse_commands_lines(void*)
{
  list_t* node = g_lines;
  while (node) {
    // Read before the line is decided, because list_remove may take this node out of the list.
    list_t* following = node->next;
    int result = 1;
    switch (decide(static_cast<const char*>(node->data), &result)) {
      case line_action::stop: return result;
      // The removed node can be the head, so g_lines has to take the returned list.
      case line_action::removed: g_lines = list_remove(g_lines, node->data); break;
      case line_action::none: break;
    }
    node = following;
  }
  return 1;
}

int global_print_input_listing(std::FILE* stream)
{
  // Ranks that do not match print nothing and still report success.
  if (!log_rank_match(LOG_RANK_MSTR)) return 1;
  log_section(LOG_RANK_MSTR, stream, LOG_LEVEL_INF, "Input");
  std::fputc('\n', stream);
  for (list_t* node = g_lines; node; node = node->next) {
    const char* line = static_cast<const char*>(node->data);
    for (std::size_t i = 0; line[i]; ++i) {
      // "--bc -type wall" prints an empty line, then "--bc ", then a tab and "-type wall" on the
      // next line. The second dash of "--" starts nothing, because the character before it is a
      // dash.
      if (line[i] == '-') {
        if (line[i + 1] == '-') std::fputc('\n', stream);
        if (i > 0 && line[i - 1] != '-') std::fputs("\n\t", stream);
      }
      std::fputc(line[i], stream);
    }
    std::fputc('\n', stream);
  }
  // The stream keeps its error mark, so one test at the end covers all the writes above.
  return std::ferror(stream) ? 0 : 1;
}

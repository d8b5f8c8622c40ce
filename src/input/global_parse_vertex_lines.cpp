#include "input/global_parse_vertex_lines.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/option_parse.h"
#include "core/unique.h"
#include "input/global_main_options.h"
#include "input/option_object.h"
#include "zone/var.h"
#include "zone/vertex.h"

namespace {

// A coordinate as the line gives it: a variable, or a number still to become
// a constant variable.
struct coordinate_t {
  std::int32_t var = -1;
  bool is_number = false;
  double number = 0.0;
};

struct vertex_line_t {
  option_object_t object;
  coordinate_t coordinate[3];
};

int read_coordinate(option_reader_t& words, vertex_line_t* vertex, int axis)
{
  const char* value = nullptr;
  if (!words.word(&value, "missing varname")) return 0;
  coordinate_t& c = vertex->coordinate[axis];
  if (const unique_t* entry = unique_find_name(value)) {
    if (entry->kind != UNIQUE_VAR) return option_error_word(words.line(), value, "not a variable");
    c = coordinate_t{static_cast<std::int32_t>(entry->index), false, 0.0};
    return 1;
  }
  double x = 0.0;
  if (!option_parse_double(value, &x)) return option_error_word(words.line(), value, "not a variable or a number");
  if (!vertex->object.has_name) return option_error_reason(words.line(), "missing name before coordinates");
  c = coordinate_t{-1, true, x};
  return 1;
}

// The constant variables of numeric coordinates are made once the vertex is
// registered, so that their new ids never take the id the vertex was given.
int make_constants(const vertex_line_t& line, vertex_t* vertex)
{
  static const char kAxes[3] = {'x', 'y', 'z'};
  std::int32_t* slots[3] = {&vertex->x, &vertex->y, &vertex->z};
  for (int axis = 0; axis < 3; ++axis) {
    if (!line.coordinate[axis].is_number) continue;
    const std::uint32_t id = unique_next_id();
    // The vertex name may be of any length; only the tail has a fixed form.
    char tail[40];
    std::snprintf(tail, sizeof tail, "-%c-%06ld", kAxes[axis], static_cast<long>(id));
    const std::string name = line.object.name + tail;
    const double value = line.coordinate[axis].number;
    var_t* var = var_add(id, name.c_str(), VAR_CONST, VAR_ARG_NONE, nullptr, 0, &value, 1);
    if (!var) return 0;
    *slots[axis] = static_cast<std::int32_t>(var->index);
  }
  return 1;
}

int parse_vertex_line(const char* line)
{
  option_reader_t words(line);
  if (!words.check_not_empty()) return 0;
  vertex_line_t vertex;
  while (const char* w = words.next()) {
    const int head = option_object_word(words, w, &vertex.object, false);
    if (head == 0) return 0;
    if (head == 1) continue;
    const int axis = std::strcmp(w, "-x") == 0 ? 0 : std::strcmp(w, "-y") == 0 ? 1 : std::strcmp(w, "-z") == 0 ? 2 : -1;
    if (axis < 0) return words.garbage(w);
    if (!read_coordinate(words, &vertex, axis)) return 0;
  }
  std::uint32_t id = 0;
  if (!option_object_finish(line, vertex.object, &id)) return 0;
  const std::int32_t coordinates[3] = {vertex.coordinate[0].var, vertex.coordinate[1].var, vertex.coordinate[2].var};
  vertex_t* added = vertex_add(id, vertex.object.name.c_str(), coordinates);
  return added ? make_constants(vertex, added) : 0;
}

}  // namespace

int global_parse_vertex_lines(void*)
{
  return option_consume_lines(g_kw_vertex, [](const char* line) { return parse_vertex_line(line); });
}

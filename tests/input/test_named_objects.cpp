// "--log", "--var" and "--vertex": the objects they declare, the laws of the
// variables against closed forms, and their errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "core/global.h"
#include "core/log_monitor.h"
#include "core/unique.h"
#include "input/global_parse_log_lines.h"
#include "input/global_parse_var_lines.h"
#include "input/global_parse_vertex_lines.h"
#include "input_fixture.h"
#include "support/run_command.h"
#include "zone/var.h"
#include "zone/vertex.h"

namespace kavex_test {
namespace {

using lines_t = std::vector<std::string>;

// Frees and rebuilds the global lists, feeds the words through read() of the base fixture and runs
// the three passes over the same lines. Tests then look at the declared objects through var(),
// log_get() and vertex_get(), or search err_ for the refusal text. Objects belong to the lists of
// the latest parse(), so a pointer must not be kept across a second call.
class named_objects_test : public input_fixture {
 protected:
  // The passes of the three options, in their start-up order, on fresh lists.
  int parse(const lines_t& args)
  {
    // One test may call parse() many times. A refused line stays in the list and its names stay
    // registered, so without a fresh start the next case, which often reuses the name "a", would
    // meet the remains of the last one.
    global_free();
    global_init();
    // -1 keeps a failure to read the words apart from the 0 of a refused line, so a test that
    // expects 0 can't pass for the wrong reason.
    if (!read(args)) return -1;
    testing::internal::CaptureStderr();
    // The chain stops at the first refusal, and its order matters. Variables come first because
    // "-x a" of a vertex looks "a" up by name. Logs come last, so when a variable and a log share
    // a name it is the log line that is refused.
    const int ok = global_parse_var_lines(nullptr) && global_parse_vertex_lines(nullptr) &&
                   global_parse_log_lines(nullptr);
    // The capture has to end on success and on refusal alike: gtest allows one stderr capture at a
    // time, and the next CaptureStderr() would abort while this one is open.
    err_ = testing::internal::GetCapturedStderr();
    return ok;
  }

  // Gives null for an unknown name and for a name held by another kind of object. Tests that
  // dereference the result directly rely on an earlier assertion that parse() accepted the line.
  static const var_t* var(const char* name)
  {
    const unique_t* entry = unique_find_name(name);
    // Names are shared by variables, vertices and logs, so the kind is checked before the index is
    // used: the index of a vertex or log would pick an unrelated variable.
    if (!entry || entry->kind != UNIQUE_VAR) return nullptr;
    return var_get(entry->index);
  }

  std::string err_;
};

TEST_F(named_objects_test, LogDeclaration)
{
  // The first log gives no prefix and the second no "-per", so one line pair covers both the given
  // values and the defaults "./" and LOG_PER_POS.
  ASSERT_EQ(parse({"--log", "-name", "res", "-per", "iter", "-interval", "10", "-screen", "--log", "-id", "40",
                   "-name", "forces", "-prefix", "out?dir/", "-stderr"}),
            1)
      << err_;
  ASSERT_EQ(log_count(), 2u);
  const log_t* res = log_get(0);
  EXPECT_STREQ(res->name, "res");
  EXPECT_EQ(res->per, LOG_PER_ITER);
  EXPECT_EQ(res->interval, 10);
  EXPECT_EQ(res->echo_stdout, 1);
  EXPECT_EQ(res->echo_stderr, 0);
  EXPECT_STREQ(res->prefix, "./");
  const log_t* forces = log_get(1);
  EXPECT_EQ(forces->id, 40u);
  // A '?' in a prefix is read as a blank: "out?dir/" becomes "out dir/".
  EXPECT_STREQ(forces->prefix, "out dir/");
  EXPECT_EQ(forces->per, LOG_PER_POS);
  EXPECT_EQ(forces->echo_stderr, 1);
  EXPECT_EQ(g_lines, nullptr);
}

TEST_F(named_objects_test, LogColumnsAreSortedBySubjectThenQuantity)
{
  ASSERT_EQ(parse({"--log", "-name", "res"}), 1);
  log_t* log = log_get(0);
  // The third argument is the quantity and the fourth the subject. The columns go in out of order,
  // and the titles "a" to "e" record the order of insertion.
  ASSERT_EQ(log_add_variable(log, 0, 5, LOG_SYSTEM, 0, "a", ""), 1);
  ASSERT_EQ(log_add_variable(log, 0, 2, LOG_RUN, -1, "b", ""), 1);
  ASSERT_EQ(log_add_variable(log, 0, 0, LOG_RUN, -1, "c", ""), 1);
  ASSERT_EQ(log_add_variable(log, 0, 1, 9, 0, "d", ""), 1);
  ASSERT_EQ(log_add_variable(log, 0, 900, LOG_BC, 0, "e", ""), 1);
  EXPECT_EQ(global_sort_log_variables(nullptr), 1);
  std::string order;
  for (std::uint64_t i = 0; i < log->columns.count; ++i)
    order += static_cast<const log_variable_t*>(global_array_at(&log->columns, i))->title;
  // The run columns come first, quantity 0 ("c") before 2 ("b"), then the system column "a". "e"
  // has quantity 900 and still precedes "d" with quantity 1, because the subject LOG_BC sorts
  // before subject 9 and the quantity only decides within one subject.
  EXPECT_EQ(order, "cbaed");
}

// The message is searched for inside the captured text, so a case may give the full error with its
// number and echoed line, or just the part that tells it from the others.
struct refused_case_t {
  const char* what;
  lines_t args;
  std::string message;
};

TEST_F(named_objects_test, RefusedDeclarations)
{
  // The echoed line has a blank after each word, hence '--log -per iter ' with a blank before the
  // quote. Tables are read in pairs: 0 1 2 3 1.5 4 gives the points (0,3rd word on) (0,1), (2,3)
  // and (1.5,4), and 1.5 is refused because it follows 2. With two lines the echo shows the
  // second, where the clash is found.
  const refused_case_t cases[] = {
      {"log: an unknown -per", {"--log", "-name", "res", "-per", "cycle"}, "'cycle'; type is unknown"},
      {"log: a zero interval", {"--log", "-name", "res", "-interval", "0"}, "'interval must be greater than zero'"},
      {"log: no name", {"--log", "-per", "iter"}, "err 0004: error in input: '--log -per iter '; 'missing name'"},
      {"log: the same name twice", {"--log", "-name", "res", "--log", "-name", "res"}, "err 0008: duplicate name: 'res'"},
      {"log: an id used twice", {"--log", "-id", "7", "-name", "a", "--log", "-id", "7", "-name", "b"},
       "err 0005: error in input: '--log -id 7 -name b '; '7'; already been used"},
      {"var: one coefficient of two", {"--var", "-name", "a", "-type", "linear.t", "1"}, "'missing #'"},
      {"var: no name", {"--var", "-type", "const", "1"}, "'missing name'"},
      {"var: no type", {"--var", "-name", "a"}, "'missing type'"},
      {"var: an unknown type", {"--var", "-name", "a", "-type", "square.t", "1"}, "'square.t'; unknown type"},
      {"var: an id used twice", {"--var", "-id", "3", "-name", "a", "-type", "const", "1", "--var", "-id", "3", "-name",
                                 "b", "-type", "const", "2"},
       "'3'; already been used"},
      {"var: a coefficient with a typo", {"--var", "-name", "a", "-type", "const", "1,5"}, "'1,5'; not a number"},
      {"var: a table without points", {"--var", "-name", "a", "-type", "table.x", "table.end"}, "'table without points'"},
      {"var: a table without its end", {"--var", "-name", "a", "-type", "table.x", "0", "1"}, "'missing #'"},
      {"var: a pair cut short", {"--var", "-name", "a", "-type", "table.x", "0", "1", "2", "table.end"}, "'missing #'"},
      {"var: a descending table", {"--var", "-name", "a", "-type", "table.t", "0", "1", "-1", "2", "table.end"},
       "err 0005: error in input: '--var -name a -type table.t 0 1 -1 2 table.end '; '-1'; abscissae must be in "
       "ascending order\n"},
      {"var: a descending table before the name", {"--var", "-type", "table.x", "0", "1", "2", "3", "1.5", "4",
                                                   "table.end", "-name", "b"},
       "'1.5'; abscissae must be in ascending order\n"},
      {"var: a name taken", {"--var", "-name", "a", "-type", "const", "1", "--log", "-name", "a"}, "duplicate name: 'a'"},
      {"vertex: a number before the name", {"--vertex", "-x", "1.5", "-name", "p"}, "'missing name before coordinates'"},
      {"vertex: a name that is no variable", {"--vertex", "-name", "v0", "--vertex", "-name", "p", "-x", "v0"},
       "'v0'; not a variable"},
      {"vertex: a missing coordinate", {"--vertex", "-name", "p", "-x"}, "'missing varname'"},
      {"vertex: neither a variable nor a number", {"--vertex", "-name", "p", "-y", "abc"}, "'abc'; not a variable or a number"},
      {"vertex: an unknown word", {"--vertex", "-name", "p", "-w", "1"}, "'-w'; garbage after the end of the input ?"},
      {"vertex: two of the same name", {"--vertex", "-name", "p", "--vertex", "-name", "p"}, "duplicate name: 'p'"},
  };
  for (const auto& c : cases) {
    // EXPECT and not ASSERT: a case that goes wrong is reported under its label and the remaining
    // cases still run.
    EXPECT_EQ(parse(c.args), 0) << c.what;
    EXPECT_NE(err_.find(c.message), std::string::npos) << c.what << "\n" << err_;
    EXPECT_NE(g_lines, nullptr) << c.what << ": the failing line stays";
  }
}

TEST_F(named_objects_test, VariableLawsAgainstClosedForms)
{
  // The coefficients are read in the order a, b, c, d of a + b*f(c*arg + d), and of a + b*arg for
  // the linear law. The suffix of the type picks the argument: x, y, z, t or the iteration i.
  ASSERT_EQ(parse({"--var", "-name", "c", "-type", "const", "3", "--var", "-name", "lin", "-type", "linear.y", "1",
                   "-0.5", "--var", "-name", "s", "-type", "sin.t", "1", "2", "3.14159", "0", "--var", "-name", "co",
                   "-type", "cos.x", "0.5", "2", "3", "0.25", "--var", "-name", "th", "-type", "tanh.z", "-1", "4",
                   "0.5", "1", "--var", "-name", "it", "-type", "linear.i", "0", "2"}),
            1)
      << err_;
  const var_t* c = var("c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->argument, VAR_ARG_NONE);
  // The five arguments are x, y, z, time and iteration. They all differ here, so a constant that
  // picked one of them up would not give 3.
  EXPECT_EQ(var_eval(c, 7, 8, 9, 10, 11), 3.0);
  EXPECT_EQ(var_uses_time(c) + var_uses_space(c), 0);
  // Just the variable's own argument is set to a and the others stay 0, so a law reading the wrong
  // one is caught wherever a is not 0. At a = 1.7 "lin" gives 1 - 0.85 = 0.15, but would give 1 if
  // it read x.
  for (double a : {-2.0, 0.0, 0.3, 1.7, 12.5}) {
    EXPECT_DOUBLE_EQ(var_eval(var("lin"), 0, a, 0, 0, 0), 1.0 - 0.5 * a);
    EXPECT_DOUBLE_EQ(var_eval(var("s"), 0, 0, 0, a, 0), 1.0 + 2.0 * std::sin(3.14159 * a));
    EXPECT_DOUBLE_EQ(var_eval(var("co"), a, 0, 0, 0, 0), 0.5 + 2.0 * std::cos(3.0 * a + 0.25));
    EXPECT_DOUBLE_EQ(var_eval(var("th"), 0, 0, a, 0, 0), -1.0 + 4.0 * std::tanh(0.5 * a + 1.0));
    EXPECT_DOUBLE_EQ(var_eval(var("it"), 0, 0, 0, 0, a), 2.0 * a);
  }
  EXPECT_EQ(var_uses_time(var("s")), 1);
  EXPECT_EQ(var_uses_space(var("s")), 0);
  EXPECT_EQ(var_uses_x(var("co")), 1);
  EXPECT_EQ(var_uses_y(var("lin")), 1);
  EXPECT_EQ(var_uses_z(var("th")), 1);
  // The iteration counts neither as time nor as space, so a variable of type linear.i answers 0 to
  // both questions.
  EXPECT_EQ(var_uses_space(var("it")) + var_uses_time(var("it")), 0);
}

TEST_F(named_objects_test, TableIsPiecewiseLinearAndClamped)
{
  ASSERT_EQ(parse({"--var", "-name", "t", "-type", "table.x", "0", "1", "1", "3", "2", "2", "table.end"}), 1) << err_;
  const var_t* t = var("t");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->abscissae.count, 3u);
  EXPECT_EQ(var_uses_x(t), 1);
  // The points are (0,1), (1,3) and (2,2). At 0.5 the value is 1 + 0.5*2 = 2 and at 1.25 it is 3 -
  // 0.25*1 = 2.75. Outside the table the end values hold: -5 gives 1 and 9 gives 2. The points
  // themselves are tested too, as that is where the segment changes.
  const double expected[][2] = {{-5, 1}, {0, 1}, {0.5, 2}, {1, 3}, {1.25, 2.75}, {2, 2}, {9, 2}};
  for (const auto& e : expected) EXPECT_DOUBLE_EQ(var_eval(t, e[0], 0, 0, 0, 0), e[1]) << "at " << e[0];
}

TEST_F(named_objects_test, RepeatedTypeReplacesTheDefinition)
{
  ASSERT_EQ(parse({"--var", "-name", "v", "-type", "linear.t", "1", "2", "-type", "const", "5"}), 1) << err_;
  // The time of 100 tells the two definitions apart: the linear law would give 1 + 2*100 = 201.
  EXPECT_EQ(var_eval(var("v"), 0, 0, 0, 100, 0), 5.0);
  // A single coefficient is left, so the two of the linear law were dropped and the new one was
  // not appended behind them.
  EXPECT_EQ(var("v")->values.count, 1u);
}

TEST_F(named_objects_test, VertexOfVariablesAndNumbers)
{
  // "p" mixes a number with the name of a variable. "q" gives its coordinate before its name,
  // which is allowed for a variable but refused for a number, since the constant made for a number
  // takes its name from the vertex.
  ASSERT_EQ(parse({"--var", "-name", "a", "-type", "linear.t", "0", "1", "--vertex", "-name", "p", "-x", "1.5", "-y",
                   "a", "--vertex", "-x", "a", "-name", "q"}),
            1)
      << err_;
  ASSERT_EQ(vertex_count(), 2u);
  const vertex_t* p = vertex_get(0);
  EXPECT_STREQ(p->name, "p");
  // A coordinate is held as an index into the variables, with -1 for one not given. The sign is
  // checked before the cast, which would turn -1 into a huge unsigned index.
  ASSERT_GE(p->x, 0);
  const var_t* x = var_get(static_cast<std::uint32_t>(p->x));
  char name[64];
  // The constant is named after the vertex, the axis and its own id, padded to six digits: id 3
  // would give "p-x-000003".
  std::snprintf(name, sizeof name, "p-x-%06ld", static_cast<long>(x->id));
  EXPECT_STREQ(x->name, name);
  EXPECT_EQ(x->kind, VAR_CONST);
  EXPECT_EQ(var_eval(x, 0, 0, 0, 0, 0), 1.5);
  // A coordinate given by name points at the variable "a" itself; no further constant is made for
  // it.
  EXPECT_EQ(p->y, static_cast<std::int32_t>(var("a")->index));
  EXPECT_EQ(p->z, -1);
  EXPECT_EQ(vertex_get(1)->x, static_cast<std::int32_t>(var("a")->index)) << "a variable may come before the name";
}

TEST_F(named_objects_test, VertexWithAVeryLongNameKeepsItsConstantsApart)
{
  // The three constants share a prefix of 5000 letters and differ only in the tail. A name cut to
  // a fixed length would lose the tail, and the constants would then clash as duplicates.
  const std::string name(5000, 'v');
  // An error echoes the whole line, so the text shown on failure is cut to 300 characters.
  ASSERT_EQ(parse({"--vertex", "-name", name, "-x", "1", "-y", "2", "-z", "3"}), 1) << err_.substr(0, 300);
  const vertex_t* p = vertex_get(0);
  // The first element fixes the tuple type of the list, and the two braced ones after it are
  // converted to that type.
  for (const auto& [index, letter, value] : {std::tuple{p->x, 'x', 1.0}, {p->y, 'y', 2.0}, {p->z, 'z', 3.0}}) {
    ASSERT_GE(index, 0);
    const var_t* v = var_get(static_cast<std::uint32_t>(index));
    // The buffer holds just the axis and the id. The long part is joined as a std::string, so the
    // expected name is not cut by a buffer here.
    char tail[32];
    std::snprintf(tail, sizeof tail, "-%c-%06ld", letter, static_cast<long>(v->id));
    EXPECT_EQ(std::string(v->name), name + tail);
    EXPECT_EQ(var_eval(v, 0, 0, 0, 0, 0), value);
  }
}

TEST_F(named_objects_test, GivenVertexIdIsNeverTakenByItsConstants)
{
  // The next free id is 0: the constant variable made for x must not take it.
  ASSERT_EQ(parse({"--vertex", "-id", "0", "-name", "p", "-x", "2", "-z", "3"}), 1) << err_;
  EXPECT_EQ(vertex_get(0)->id, 0u);
  // The ids are shared between kinds of objects, so id 0 has to be kept for "p" while the
  // constants for its coordinates are being registered.
  EXPECT_NE(var_get(static_cast<std::uint32_t>(vertex_get(0)->x))->id, 0u);
  EXPECT_EQ(var_eval(var_get(static_cast<std::uint32_t>(vertex_get(0)->z)), 0, 0, 0, 0, 0), 3.0);
}

}  // namespace
}  // namespace kavex_test

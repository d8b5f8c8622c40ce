// "--bc", "--init" and "--domain": lines against the records they make or
// the exact message they fail with; the "Boundary Conditions" section and
// the kind bits of the registry.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bc/bc.h"
#include "core/domain.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "core/init_registry.h"
#include "core/log_monitor.h"
#include "core/unique.h"
#include "input/global_parse_bc_lines.h"
#include "input/global_parse_domain_lines.h"
#include "input/global_parse_init_lines.h"
#include "input/global_parse_log_lines.h"
#include "input_fixture.h"

namespace kavex_test {
namespace {

// err_ holds the text of the latest run() only, so a test has to check it before parsing the next
// line.
class bc_options_test : public input_fixture {
 protected:
  // One parser on one line; the error text it printed is kept.
  int run(int (*parse)(const char*), const std::string& line)
  {
    // GoogleTest allows one stderr capture at a time, so run() must not be called while another
    // capture is open. The capture is closed before returning, which leaves later assertion output
    // visible.
    testing::internal::CaptureStderr();
    const int ok = parse(line.c_str());
    err_ = testing::internal::GetCapturedStderr();
    return ok;
  }
  // Builds the full expected text. Code 4 carries one item and ignores b; other codes append b
  // after a second semicolon. The fixed "000" gives a four-digit number for one-digit codes, for
  // example 5 becomes "0005".
  static std::string message(int code, const std::string& line, const std::string& a, const std::string& b = "")
  {
    const std::string head = "# [000] err 000" + std::to_string(code) + ": error in input: '" + line + "'";
    return code == 4 ? head + "; '" + a + "'\n" : head + "; '" + a + "'; " + b + "\n";
  }
  // Goes through the reader and the log parser, so that a later "-log" can find the log by name. A
  // failing ASSERT in this helper leaves the helper, not the test that called it.
  void declare_log(const char* name)
  {
    ASSERT_TRUE(read({"--log", "-name", name, "-screen"}));
    ASSERT_TRUE(global_parse_log_lines(nullptr));
  }
  // A line, the message it fails with and the message's items.
  struct bad_line_t {
    // For code 4 the item b is unused, and the tables put an empty string there.
    const char* line;
    int code;
    const char* a;
    const char* b;
  };
  // N is deduced from the table, so rows can be added without keeping a count in step.
  template <std::size_t N>
  void expect_failures(int (*parse)(const char*), const bad_line_t (&cases)[N])
  {
    for (const bad_line_t& c : cases) {
      EXPECT_EQ(run(parse, c.line), 0);
      EXPECT_EQ(err_, message(c.code, c.line, c.a, c.b));
    }
  }
  std::string err_;
};

// Null on an empty registry, where bc_count() - 1 would not be a valid index.
const bc_t* last_bc() { return bc_count() ? bc_get(bc_count() - 1) : nullptr; }

// check receives the record that its own line has just added.
struct good_bc_t {
  const char* line;
  std::function<void(const bc_t&)> check;
};

TEST_F(bc_options_test, LinesMakeTheirRecords)
{
  // The lines share one registry for the whole test, so each needs a name of its own; a repeated
  // name would be refused as a duplicate.
  const good_bc_t cases[] = {
      {"--bc -name wall -type noslip.wall",
       [](const bc_t& b) {
         EXPECT_EQ(b.type, BC_NOSLIP_WALL);
         // A no-slip wall asks for the wall distance without being told to, while the impermeable
         // wall further down does not.
         EXPECT_EQ(b.wall_distance, 1);
         EXPECT_EQ(b.param.T.given, 0);
         // given does not simply mean "written on the line": relax starts as given with 1.0,
         // whereas T stays not given until "-T" appears.
         EXPECT_EQ(b.param.relax.given, 1);
         EXPECT_EQ(b.param.relax.value, 1.0);
         EXPECT_EQ(b.param.R_Ts.value, 1e-5);
         EXPECT_EQ(b.param.R_Pg.given, 0);
         // the reference pressure of the moment, not given: the free stream replaces it later
         EXPECT_EQ(b.param.reference_pressure.value, 101325.0);
         EXPECT_EQ(b.param.reference_pressure.given, 0);
       }},
      {"--bc -no.wall.distance -name w2 -type automatic.wall.function -T 300",
       [](const bc_t& b) {
         EXPECT_EQ(b.type, BC_AUTOMATIC_WALL_FUNCTION);
         // "-no.wall.distance" stands before "-type" here and still holds, so choosing the type
         // must not overwrite an earlier flag.
         EXPECT_EQ(b.wall_distance, 0);
         EXPECT_EQ(b.param.T.value, 300.0);
         EXPECT_EQ(b.param.T.given, 1);
       }},
      {"--bc -name slip -type impermeable.wall", [](const bc_t& b) { EXPECT_EQ(b.wall_distance, 0); }},
      {"--bc -name slip2 -wall.distance -type impermeable.wall -no.wall.distance -wall.distance",
       [](const bc_t& b) { EXPECT_EQ(b.wall_distance, 1); }},
      {"--bc -name sym -type symmetry", [](const bc_t& b) { EXPECT_EQ(b.type, 15); }},
      {"--bc -name ax -type axis", [](const bc_t& b) { EXPECT_EQ(b.type, 20); }},
      {"--bc -name st -type stagnation.inlet -p 2e5 -T 300", [](const bc_t& b) { EXPECT_EQ(b.type, 17); }},
      {"--bc -id 4000 -name out -type outlet -p 1e5 -p 2e5 -mass.flow 3.5 -relax 0.5",
       [](const bc_t& b) {
         EXPECT_EQ(b.id, 4000u);
         // A repeated option keeps its last value: 1e5 is read first and 2e5 replaces it.
         EXPECT_EQ(b.param.p.value, 2e5);
         EXPECT_EQ(b.param.mass_flow.value, 3.5);
         EXPECT_EQ(b.param.relax.value, 0.5);
       }},
      {"--bc -name far -type riemann -Mach 2 -alpha 3 -beta -1 -velocity.magnitude 600 -u 1 -v 2 -w 3 "
       "-trb.intensity 0.01 -trb.mt 5 -trb.dnu 2 -reference.pressure 9e4",
       [](const bc_t& b) {
         const bc_param_t& p = b.param;
         // Walks the eleven options of the line through pointers to their fields, so an option
         // stored in the wrong field leaves one of them not given.
         for (const bc_value_t* v : {&p.mach, &p.alpha, &p.beta, &p.velocity_magnitude, &p.u, &p.v, &p.w,
                                     &p.trb_intensity, &p.trb_mt, &p.trb_dnu, &p.reference_pressure})
           EXPECT_EQ(v->given, 1);
         // Angles may be negative, unlike the Mach number and the velocity magnitude, which the
         // bad lines show being refused below zero.
         EXPECT_EQ(p.beta.value, -1.0);
         EXPECT_EQ(p.reference_pressure.value, 9e4);
       }},
      {"--bc -name tf -type solid.wall -Ts.from.file walls.dat -R.Ts 1e-4",
       [](const bc_t& b) {
         EXPECT_STREQ(b.param.wall_file, "walls.dat");
         // The file option alone sets the thermal mode, the from_file flag and Ts as given,
         // without a number for Ts on the line.
         EXPECT_EQ(b.param.thermal_mode, BC_THERMAL_TS_FILE);
         EXPECT_EQ(b.param.from_file, 1);
         EXPECT_EQ(b.param.Ts.given, 1);
         EXPECT_EQ(b.param.R_Ts.value, 1e-4);
         EXPECT_EQ(b.param.T.given, 0);  // not an isothermal mean-flow wall
       }},
      {"--bc -name c1 -type noslip.wall -conv 10 -rad.eq 0.8",
       [](const bc_t& b) { EXPECT_EQ(b.param.thermal_mode, BC_THERMAL_CONV); }},
      {"--bc -name c2 -type noslip.wall -rad.eq 0.8 -conv 10",
       [](const bc_t& b) {
         // The same two options as in c1 but in the other order: convection decides the mode both
         // times, and the emissivity is kept beside it.
         EXPECT_EQ(b.param.thermal_mode, BC_THERMAL_CONV);
         EXPECT_EQ(b.param.emissivity.value, 0.8);
       }},
      {"--bc -name r1 -type noslip.wall -robin 2.5 300",
       [](const bc_t& b) {
         // "-robin" takes two numbers. The first, 2.5, goes into Ts without its given flag; the
         // second, 300, goes into qs with the flag set.
         EXPECT_EQ(b.param.Ts.value, 2.5);
         EXPECT_EQ(b.param.Ts.given, 0);
         EXPECT_EQ(b.param.qs.value, 300.0);
         EXPECT_EQ(b.param.qs.given, 1);
         EXPECT_EQ(b.param.thermal_mode, BC_THERMAL_ROBIN);
       }},
      {"--bc -name r2 -type noslip.wall -robin.from.file 1.5 g.dat -Hr 3 -lambda 0.4 -T.inf 250 -Pg 5 -R.Pg 2 "
       "-node_x 1 -node_y 2 -node_z 3 -cy.eq -qs.from.file q.dat",
       [](const bc_t& b) {
         const bc_param_t& p = b.param;
         EXPECT_EQ(p.Ts.value, 1.5);
         // Both file options write the one wall_file, so "q.dat" replaces "g.dat" and the mode
         // follows the later option. The 1.5 read by "-robin.from.file" stays in Ts.
         EXPECT_STREQ(p.wall_file, "q.dat");
         EXPECT_EQ(p.thermal_mode, BC_THERMAL_QS_FILE);
         EXPECT_EQ(p.R_Pg.value, 2.0);
         EXPECT_EQ(p.R_Pg.given, 1);
         EXPECT_EQ(p.node_z.value, 3.0);
         EXPECT_EQ(p.T_inf.value, 250.0);
         EXPECT_EQ(p.cy_eq, 1);
       }},
  };
  for (const good_bc_t& c : cases) {
    // ASSERT rather than EXPECT: after a failed line last_bc() would be the previous record, or
    // null, and the check would run on the wrong data.
    ASSERT_EQ(run(global_parse_bc, c.line), 1) << c.line << "\n" << err_;
    SCOPED_TRACE(c.line);
    c.check(*last_bc());
    // Adding a condition must also enter its name in the unique registry under the
    // boundary-condition kind, which is what later lookups by name rely on.
    EXPECT_EQ(unique_find_name(last_bc()->name)->kind, std::uint32_t{UNIQUE_BC});
    EXPECT_EQ(last_bc()->index, bc_count() - 1);
  }
}

TEST_F(bc_options_test, BadLinesFailWithTheirMessage)
{
  ASSERT_EQ(run(global_parse_bc, "--bc -name taken -type inlet"), 1);
  // One character more than the 4095 the message allows.
  const std::string long_path(4096, 'a');
  // Strings instead of the pointers of bad_line_t, because the line with the long path is put
  // together at run time.
  struct bad_t {
    std::string line;
    int code;
    std::string a, b;
  };
  // Most rows use the name x again. That works because a refused line registers nothing; a leaked
  // name would turn the next row's message into a duplicate-name error.
  const bad_t cases[] = {
      {"--bc", 4, "missing name"},
      {"--bc -name x", 4, "missing type"},
      {"--bc -name x -type Symmetry", 4, "bad bc type"},
      {"--bc -name x -type stagnation.inlet -p 2e5", 5,
       "Both stagnation pressure and temperature must be specified when using", "stagnation.inlet"},
      {"--bc -id 7 -name y -type inlet", 0, ""},  // placeholder: id 7 is taken below
      {"--bc -name x -type inlet -p", 4, "missing free-stream pressure"},
      {"--bc -name x -type inlet -relax", 4, "missing mass flux value"},
      {"--bc -name x -type inlet -trb.dnu", 4, "missing turbulence intensity"},
      {"--bc -name x -type inlet -T.inf", 4, "missing blowing correction value"},
      {"--bc -name x -type inlet -qs", 4, "no flux value given, sets flux qs = 0"},
      {"--bc -name x -type inlet -R.Ts", 4, "no thermal resistance value given, set R = 0.000010"},
      {"--bc -name x -type inlet -robin 2", 4, "missing g in bc: A * T + kappa * grad(T) = g"},
      {"--bc -name x -type inlet -robin.from.file 2", 4, "missing temperature heat flux file path"},
      {"--bc -name x -type inlet -rad.eq 1.2", 4, "emissivity values should between 0-1"},
      {"--bc -name x -type inlet -Ts.from.file " + long_path, 4, "file path too long (at most 4095 characters)"},
      {"--bc -name x -type inlet -p 1e5x", 5, "1e5x", "not a number"},
      {"--bc -name x -type inlet -p 0", 5, "-p", "value must be positive"},
      {"--bc -name x -type inlet -T -300", 5, "-T", "value must be positive"},
      // The direction of a boundary's flow is -alpha and -beta, never the sign of its speed.
      {"--bc -name x -type inlet -Mach -10", 5, "-Mach", "value must not be negative"},
      {"--bc -name x -type inlet -velocity.magnitude -1", 5, "-velocity.magnitude", "value must not be negative"},
      {"--bc -name x -type inlet -trb.intensity -0.01", 5, "-trb.intensity", "value must not be negative"},
      {"--bc -name x -type inlet -trb.mt -1", 5, "-trb.mt", "value must not be negative"},
      {"--bc -name x -type inlet -T 0x12C", 5, "0x12C", "not a number"},
      {"--bc -name x -type solid.wall -rad.eq 0.8 -T.inf 0", 5, "-T.inf", "value must be positive"},
      {"--bc -name x -type solid.wall -rad.eq 0.8 -T.inf -300", 5, "-T.inf", "value must be positive"},
      {"--bc -name x -type inlet -bogus", 5, "-bogus", "garbage after the end of the input ?"},
      {"--bc -name x -type inlet -composition N2 1 composition.end", 4,
       "missing mcg information, please add '--multi.component.gas' section"},
      {"--bc -name x -type inlet -log", 4, "missing log var"},
      {"--bc -name x -type inlet -log nolog cl", 5, "unable to find log", "nolog"},
  };
  // Has to run before the loop, since it takes the id that the code 0 row collides with. That
  // row's name, y, is free, so the id is its only conflict.
  ASSERT_EQ(run(global_parse_bc, "--bc -id 7 -name seven -type inlet"), 1);
  for (const bad_t& c : cases) {
    // The count is compared after each line to show that a refused line leaves no half-made record
    // behind.
    const std::uint32_t before = bc_count();
    EXPECT_EQ(run(global_parse_bc, c.line), 0) << c.line;
    EXPECT_EQ(bc_count(), before);
    // The code 0 row does not expect an error 0: its text is the code 5 message built from the id
    // and "already been used".
    if (c.code == 0)
      EXPECT_EQ(err_, message(5, c.line, "7", "already been used"));
    else
      EXPECT_EQ(err_, message(c.code, c.line, c.a, c.b)) << c.line;
  }
  // A taken name: the registry's own message, nothing added.
  EXPECT_EQ(run(global_parse_bc, "--bc -name taken -type outlet"), 0);
  // Only the registry's part of the text is searched for, not the whole line as in the table
  // above.
  EXPECT_NE(err_.find("duplicate name: 'taken'"), std::string::npos);
}

TEST_F(bc_options_test, LogColumnsAreBoundToTheConditionWhereverLogStands)
{
  declare_log("forces");
  // "-log" comes before "-name" here, so the columns can only be tied to their owner once the
  // whole line is known. "-p" after the items also shows that the item list ends at the next
  // option.
  ASSERT_EQ(run(global_parse_bc, "--bc -log forces cl cd -p 1e5 -name body -type noslip.wall"), 1) << err_;
  ASSERT_EQ(run(global_parse_bc, "--bc -name fin -type noslip.wall -log forces p.center.sum p.center.x"), 1);
  const log_t* log = log_get(0);
  ASSERT_EQ(log->columns.count, 4u);
  // Columns are appended in line order: cl and cd of body give 17 and 18, then the two
  // pressure-centre items of fin give 7 and 8.
  const int codes[4] = {17, 18, 7, 8};
  const char* owners[4] = {"body", "body", "fin", "fin"};
  for (std::uint32_t k = 0; k < 4; ++k) {
    const auto* c = static_cast<const log_variable_t*>(global_array_at(&log->columns, k));
    EXPECT_EQ(c->quantity, codes[k]);
    EXPECT_EQ(c->subject, LOG_BC);
    // Columns 0 and 1 belong to the first condition, index 0, and columns 2 and 3 to the second,
    // index 1.
    EXPECT_EQ(c->subject_index, k < 2 ? 0 : 1);
    EXPECT_STREQ(c->owner, owners[k]);
  }
  EXPECT_EQ(bc_get(0)->param.p.value, 1e5);
  // The message names drift, so lift before it was accepted. The unchanged count below therefore
  // shows that items already read are not kept when the line fails.
  const std::string line = "--bc -name x -type inlet -log forces lift drift";
  EXPECT_EQ(run(global_parse_bc, line), 0);
  EXPECT_EQ(err_, message(5, line, "drift", "garbage after the end of the input ?"));
  EXPECT_EQ(log->columns.count, 4u);  // a failed line adds no column
}

TEST_F(bc_options_test, RegistryRefusesAnIndexTheGridCannotKeep)
{
  // The parameters are needed just for the direct bc_add() call. The loop can pass "patch" again
  // and again because pending entries accept a repeated name, which fills the registry to exactly
  // BC_INDEX_LIMIT.
  bc_param_t p;
  bc_param_init(&p);
  while (bc_count() < BC_INDEX_LIMIT) ASSERT_TRUE(bc_pending_add("patch", BC_EXTRAP));
  testing::internal::CaptureStderr();
  // The registry holds BC_INDEX_LIMIT entries at this point, so this is the first index past the
  // end; the id and the name are both new and cannot be the cause of the refusal.
  EXPECT_EQ(bc_add(unique_next_id(), "one.too.many", BC_EXTRAP, 0, &p), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("err 0004"), std::string::npos);
  EXPECT_EQ(bc_count(), BC_INDEX_LIMIT);
  // The refused condition must not leave its name behind, or the name would count as taken without
  // a record to go with it.
  EXPECT_EQ(unique_find_name("one.too.many"), nullptr);
}

TEST_F(bc_options_test, SectionPrintsEveryGivenValue)
{
  ASSERT_EQ(run(global_parse_bc, "--bc -id 3 -name wall -type noslip.wall -T 300"), 1);
  // The options are written in an order unlike that of the expected text, so the match shows that
  // the printer uses its own fixed order.
  ASSERT_EQ(run(global_parse_bc,
                "--bc -id 12 -name inflow -type stagnation.inlet -trb.intensity 0.015 -beta 2 -alpha 4 -w 3 -v 2 "
                "-u 1 -velocity.magnitude 50 -Mach 0.3 -T 310 -p 2.5e5 -trb.mt 10"),
            1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(bc_print(stdout), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  // Conditions are numbered from 1 in print although their index starts at 0. The turbulence
  // intensity is printed in percent: 0.015 on the line becomes 1.5.
  const std::string expected =
      "# bc:    1; name:                 wall; id:     3; type:          noslip.wall\n"
      "#           wall distance\n"
      "#           T = +3.000000000000e+02\n"
      "# bc:    2; name:               inflow; id:    12; type:     stagnation inlet\n"
      "#           p = +2.500000000000e+05\n"
      "#           T = +3.100000000000e+02\n"
      "#           Mach = +3.000000000000e-01\n"
      "#           velocity.magnitude = +5.000000000000e+01\n"
      "#           u = +1.000000000000e+00\n"
      "#           v = +2.000000000000e+00\n"
      "#           w = +3.000000000000e+00\n"
      "#           alpha = +4.000000000000e+00\n"
      "#           beta = +2.000000000000e+00\n"
      "#           trb.intensity [%] = +1.500000000000e+00\n"
      "#           trb.mt = +1.000000000000e+01\n";
  // Splits the heading from the entries: the heading is checked for its title alone, the entries
  // character by character.
  const std::size_t body = out.find("# bc:");
  ASSERT_NE(body, std::string::npos) << out;
  EXPECT_NE(out.find("Boundary Conditions"), std::string::npos);
  EXPECT_EQ(out.substr(body), expected);
}

TEST_F(bc_options_test, KindBitsMergeAndClearAlone)
{
  std::uint8_t all[8], a[8] = {0x41, 0x00, 0x80, 0x11, 0, 0, 0, 0}, b[8] = {0x02, 0x10, 0x25, 0x22, 0, 0, 0, 0};
  std::memset(all, 0xFF, sizeof all);
  // Clears the first 22 bits: bytes 0 and 1 completely and the low six bits of byte 2, so 0xFF
  // becomes 0xC0. Bytes 3 to 7 must stay 0xFF.
  bc_flags_clear(all);
  EXPECT_EQ(all[0], 0);
  EXPECT_EQ(all[1], 0);
  EXPECT_EQ(all[2], 0xC0);
  for (int k = 3; k < 8; ++k) EXPECT_EQ(all[k], 0xFF);
  // Merges the same 22 bits into a: 0x41 | 0x02 = 0x43, 0x00 | 0x10 = 0x10 and 0x80 | 0x25 = 0xA5.
  bc_flags_merge(a, b);
  EXPECT_EQ(a[0], 0x43);
  EXPECT_EQ(a[1], 0x10);
  EXPECT_EQ(a[2], 0xA5);  // the top bits of the destination stay, the low six are ORed
  // Byte 3 lies outside the kind bits: an OR with 0x22 would have given 0x33.
  EXPECT_EQ(a[3], 0x11);
}

// ---- initial states and domains -------------------------------------------

TEST_F(bc_options_test, InitialStatesStartFromTheFreeStreamOrTheDefaults)
{
  // A free-stream value that the line overrides: u must end as 5, while p and mach, absent from
  // the line, are taken over from the free stream.
  g_freestream.u = bc_value_t{77.0, 1};
  ASSERT_EQ(run(global_parse_init_line, "--init -name hot -T 2000 -T 2100 -u 5"), 1) << err_;
  const init_registry_t* hot = init_registry_get(0);
  EXPECT_EQ(hot->from_defaults, 0);
  EXPECT_EQ(hot->param.T.value, 2100.0);
  EXPECT_EQ(hot->param.u.value, 5.0);
  EXPECT_EQ(hot->param.p.value, g_freestream.p.value);
  EXPECT_EQ(hot->param.p.given, g_freestream.p.given);
  EXPECT_EQ(hot->param.mach.value, g_freestream.mach.value);
  char path[] = "restart.dat";
  // With a load path set, a new state starts from the defaults instead of the free stream, so p
  // and mach are no longer given.
  g_run.load_path = path;
  ASSERT_EQ(run(global_parse_init_line, "--init -name cold -T 200"), 1);
  // Cleared at once, so that the global does not outlive the local array it points to and the
  // lines below run without a load path.
  g_run.load_path = nullptr;
  const init_registry_t* cold = init_registry_get(1);
  EXPECT_EQ(cold->from_defaults, 1);
  EXPECT_EQ(cold->param.T.given, 1);
  EXPECT_EQ(cold->param.p.given, 0);
  EXPECT_EQ(cold->param.mach.given, 0);
  // relax is the exception among the defaults: it is given from the start, as for a plain boundary
  // condition.
  EXPECT_EQ(cold->param.relax.given, 1);

  const bad_line_t cases[] = {
      {"--init -T 300", 4, "missing name for init", ""},
      {"--init -name a -rho 1.2", 5, "-rho", "unknow init variable"},
      {"--init -name a -u", 4, "missing u value", ""},
      {"--init -name a -p -1", 5, "-p", "value must be positive"},
      {"--init -name a -T 3k", 5, "3k", "not a number"},
  };
  expect_failures(global_parse_init_line, cases);
  EXPECT_EQ(run(global_parse_init_line, "--init -name hot -T 300"), 0);
  EXPECT_NE(err_.find("duplicate name: 'hot'"), std::string::npos);
}

TEST_F(bc_options_test, DomainsAreClosedBoxesLinkedToTheirState)
{
  // The states come first because "-init" looks its name up while the domain line is parsed.
  ASSERT_EQ(run(global_parse_init_line, "--init -name s1 -T 400"), 1);
  ASSERT_EQ(run(global_parse_init_line, "--init -name s2 -T 500"), 1);
  ASSERT_EQ(run(global_parse_domain_line, "--domain -type box -init s1"), 1) << err_;
  ASSERT_EQ(run(global_parse_domain_line, "--domain -name slab -type box x.min 0 x.max 1 -init s2"), 1) << err_;
  ASSERT_EQ(run(global_parse_domain_line, "--domain -type box -name free"), 1) << err_;
  const domain_t* all = domain_get(0);
  // Without "-name" the domain takes its type as its name, which is why a second unnamed box fails
  // at the end.
  EXPECT_STREQ(all->name, "box");
  EXPECT_EQ(all->init, init_registry_get(0));
  const domain_t* slab = domain_get(1);
  EXPECT_EQ(slab->init, init_registry_get(1));
  EXPECT_EQ(domain_get(2)->init, nullptr);
  struct point_t {
    double x[3];
    int in_all, in_slab;
  };
  // Bounds belong to the box: x = 0 and x = 1 are inside slab, 1.0000001 and -1e-12 are not. The
  // axes that slab does not limit accept even DBL_MAX.
  const point_t points[] = {{{0, 0, 0}, 1, 1},       {{1, -1e300, 1e300}, 1, 1}, {{1.0000001, 0, 0}, 1, 0},
                            {{-1e-12, 5, 5}, 1, 0},   {{0.5, DBL_MAX, -DBL_MAX}, 1, 1}};
  for (const point_t& p : points) {
    EXPECT_EQ(domain_is_point_in_domain(all, p.x), p.in_all);
    EXPECT_EQ(domain_is_point_in_domain(slab, p.x), p.in_slab);
  }
  // The two lookup failures differ: "nowhere" is no name at all, while "slab" exists but names a
  // domain instead of an initial state.
  const bad_line_t cases[] = {
      {"--domain -name d x.min 0", 4, "missing domain type", ""},
      {"--domain -type sphere", 4, "unknown type", ""},
      {"--domain -name d -type box x.mn 0", 5, "x.mn", "garbage after the end of the input ?"},
      {"--domain -name d -type box y.min 2 y.max 1", 4, "y.min > y.max: the box contains no point", ""},
      {"--domain -name d -type box z.max", 4, "missing z upper bound", ""},
      {"--domain -name d -type box -init nowhere", 5, "nowhere", "unknown init name"},
      {"--domain -name d -type box -init slab", 5, "slab", "init not found"},
      {"--domain -name d -type box -init", 4, "missing init name", ""},
  };
  expect_failures(global_parse_domain_line, cases);
  // a second unnamed box takes the name "box", already in use
  EXPECT_EQ(run(global_parse_domain_line, "--domain -type box"), 0);
  EXPECT_NE(err_.find("duplicate name: 'box'"), std::string::npos);
  // box, slab and free; none of the refused lines added a domain.
  EXPECT_EQ(domain_count(), 3u);
}

}  // namespace
}  // namespace kavex_test

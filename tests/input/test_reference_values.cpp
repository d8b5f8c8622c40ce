// The "Reference Values" summary and the free-stream block behind it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bc/bc.h"
#include "core/bc_param.h"
#include "core/global_settings.h"
#include "input/global_print_reference_values.h"
#include "support/run_command.h"

namespace kavex_test {
namespace {

// Prints the reference summary into a temporary file and compares its text, and the warnings
// beside it, character for character; a last test checks the defaults of a boundary block
// directly. The conditions reach the printer as a count and the callback test_bc, which indexes
// this vector. Since the tests share it, each one that prints has to clear or fill it first.
std::vector<bc_t> g_test_bcs;
// The pointer holds only until the vector is next assigned or cleared.
const bc_t* test_bc(std::uint32_t i) { return &g_test_bcs[i]; }

bc_t make_bc(const char* name, std::uint32_t id, std::int32_t type, double reference_pressure)
{
  // The name is stored as a bare pointer, so the caller's text must outlive the condition; the
  // tests pass string literals, which must not be written to.
  bc_t bc{};
  bc.name = const_cast<char*>(name);
  bc.id = id;
  bc.type = type;
  bc_param_init(&bc.param);
  // Set after bc_param_init, which would overwrite it with the current free-stream pressure.
  bc.param.reference_pressure.value = reference_pressure;
  return bc;
}

std::string print(const bc_param_t& freestream, std::string* err)
{
  std::FILE* f = std::tmpfile();
  testing::internal::CaptureStderr();
  global_print_reference_summary(f, freestream, static_cast<std::uint32_t>(g_test_bcs.size()), test_bc);
  *err = testing::internal::GetCapturedStderr();
  // The file started empty, so the write position is the length of the text; it has to be taken
  // before the rewind.
  std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  const std::size_t n = std::fread(text.data(), 1, text.size(), f);
  text.resize(n);
  std::fclose(f);
  return text;
}

// The section banner: the title centred in a line of 76 characters between
// two rules.
std::string banner(const std::string& title)
{
  std::string line(76, ' ');
  line[0] = line[75] = '#';
  // "Reference Values" has 16 characters, so it starts at (77 - 16) / 2 = 30, rounded down. The
  // '#' put before the line brings its 76 characters to the 77 of the rules.
  line.replace(static_cast<std::size_t>((77 - static_cast<long>(title.size())) / 2), title.size(), title);
  const std::string rule(77, '#');
  return rule + "\n#" + line + "\n" + rule + "\n";
}

const std::string kBanner = banner("Reference Values");

TEST(reference_values, DefaultFreeStreamWithoutConditions)
{
  g_test_bcs.clear();
  std::string err;
  EXPECT_EQ(print(bc_param_freestream_defaults(), &err),
            kBanner +
                "# global:\n"
                "#     reference.len = [+1.00000000000000e+00, +1.00000000000000e+00, +1.00000000000000e+00]\n"
                "#     reference.area = +1.00000000000000e+00\n"
                "#     reference.point = [+0.00000000000000e+00, +0.00000000000000e+00, +0.00000000000000e+00]\n"
                "#     reference.pressure = +1.01325000000000e+05\n");
  EXPECT_EQ(err, "");
}

TEST(reference_values, TypicalCaseWithWallsAndAFarField)
{
  // Each pair is a value and its given flag. Velocity, Mach number and their turbulent forms
  // appear in the summary here but not in the default one.
  bc_param_t f = bc_param_freestream_defaults();
  f.reference_area = {0.5, 1};
  f.reference_velocity = {250.0, 1};
  f.reference_mach = {0.8, 1};
  f.reference_velocity_trb = {30.0, 1};
  f.reference_mach_trb = {0.1, 1};
  f.reference_point[0] = {0.25, 1};
  // The summary lists the three walls under their places in this vector, 1, 2 and 4, and passes
  // over the far field at 3. The pressure line follows the first wall only. "body" is 5e-7 off the
  // global pressure and stays silent; "far" is 11325 off and brings the one warning, though it has
  // no row.
  g_test_bcs = {make_bc("wing", 3, BC_IMPERMEABLE_WALL, 101325.0),
                make_bc("body", 4, BC_NOSLIP_WALL, 101325.0 + 5e-7),
                make_bc("far", 7, BC_RIEMANN, 90000.0),
                make_bc("wall-fn", 8, BC_NICHOLS_WALL_FUNCTION, 101325.0)};
  std::string err;
  const std::string text = print(f, &err);
  EXPECT_EQ(text,
            kBanner +
                "# global:\n"
                "#     reference.len = [+1.00000000000000e+00, +1.00000000000000e+00, +1.00000000000000e+00]\n"
                "#     reference.area = +5.00000000000000e-01\n"
                "#     reference.point = [+2.50000000000000e-01, +0.00000000000000e+00, +0.00000000000000e+00]\n"
                "#     reference.pressure = +1.01325000000000e+05\n"
                "#     reference.velocity = +2.50000000000000e+02\n"
                "#     reference.mach = +8.00000000000000e-01\n"
                "#     reference.mach.trb = +1.00000000000000e-01\n"
                "#     reference.velocity.trb = +3.00000000000000e+01\n"
                "# bc:    1; name:                 wing; id:     3; type:     impermeable.wall\n"
                "#     reference.pressure (for boundary force calculation) = +1.01325000000000e+05\n"
                "# bc:    2; name:                 body; id:     4; type:          noslip.wall\n"
                "# bc:    4; name:              wall-fn; id:     8; type: nichols.wall.function\n");
  // Only the far field differs from the global reference pressure by more than 1e-6.
  EXPECT_EQ(err, "# [***] wrn 0173: bc reference.pressure is different from global reference.pressure \n");
  g_test_bcs.clear();
}

TEST(reference_values, BoundaryBlockDefaults)
{
  // The free stream is global, so its pressure is put back at the end. The checks between are
  // EXPECTs, which go on after a failure; an ASSERT would return before the value is restored.
  const double saved = g_freestream.p.value;
  g_freestream.p.value = 2000.0;
  bc_param_t b{};
  // Set before the init call, to show that the call leaves it alone.
  b.reference_area = {7.0, 1};
  bc_param_init(&b);
  EXPECT_EQ(b.relax.value, 1.0);
  EXPECT_EQ(b.relax.given, 1);
  EXPECT_EQ(b.reference_pressure.value, 2000.0) << "the free-stream pressure of the moment";
  EXPECT_EQ(b.reference_pressure.given, 0);
  EXPECT_EQ(b.R_Ts.value, 1e-5);
  EXPECT_EQ(b.R_Ts.given, 1);
  EXPECT_EQ(b.R_Pg.value, 1e-5);
  EXPECT_EQ(b.R_Pg.given, 0);
  EXPECT_EQ(b.p.given, 0);
  EXPECT_EQ(b.thermal_mode, BC_THERMAL_TS);
  EXPECT_EQ(b.reference_area.value, 7.0) << "reference values other than the pressure stay";
  g_freestream.p.value = saved;
}

}  // namespace
}  // namespace kavex_test

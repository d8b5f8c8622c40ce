// The equation-of-state registry, its start-up table, the perfect-gas line
// parser and the physics hooks that reach a cell's gas properties.
#include <gtest/gtest.h>

#include <string>

#include "ablation/eos_ablation.h"
#include "gas/eos_ideal_gas.h"
#include "gas_fixture.h"
#include "system/phys_table.h"

namespace {

using Registry = GasRegistries;

// Feeds perfect-gas lines to eos_ideal_gas_parse and checks two linked stores: the array of gas
// records read with eos_get, and the name registry read with unique_find_name. A refused line must
// leave both as they were and print its message. Other tests call eos_add and eos_set directly
// with the ideal gas's parameter and slot arrays, to reach cases a line does not express. The last
// test builds two cells from a gas and reads them back through the default physics hooks. A
// transport model has to be parsed before the gas that refers to it by index.
struct bad_line_t {
  const char* line;
  const char* message;  // the exact error-stream text
};

// Error 0003 is the empty line, 0004 an option that ends the line without its value, and 0005 a
// token that is unknown or not a number. A number must use up its whole token: 287,22 is refused,
// not read as 287.
const bad_line_t kBadLines[] = {
    {"", "# [000] err 0003: error in input: ''\n"},
    {"--equation.of.state -name g -R", "# [000] err 0004: error in input: '--equation.of.state -name g -R'; "
                                       "'missing gas-constant'\n"},
    {"--equation.of.state -gamma", "# [000] err 0004: error in input: '--equation.of.state -gamma'; "
                                   "'missing gas-gamma'\n"},
    {"--equation.of.state -ref.length", "# [000] err 0004: error in input: '--equation.of.state -ref.length'; "
                                        "'missing length'\n"},
    {"--equation.of.state -ref.T", "# [000] err 0004: error in input: '--equation.of.state -ref.T'; "
                                   "'missing reference temperature'\n"},
    {"--equation.of.state -ref.p", "# [000] err 0004: error in input: '--equation.of.state -ref.p'; "
                                   "'missing reference pressure'\n"},
    {"--equation.of.state -ref.formation.enthalpy",
     "# [000] err 0004: error in input: '--equation.of.state -ref.formation.enthalpy'; "
     "'missing formation enthalpy'\n"},
    {"--equation.of.state -id", "# [000] err 0004: error in input: '--equation.of.state -id'; 'missing id'\n"},
    {"--equation.of.state -name", "# [000] err 0004: error in input: '--equation.of.state -name'; 'missing name'\n"},
    {"--equation.of.state -type", "# [000] err 0004: error in input: '--equation.of.state -type'; 'missing type'\n"},
    {"--equation.of.state -molecular",
     "# [000] err 0004: error in input: '--equation.of.state -molecular'; 'missing molecular'\n"},
    {"--equation.of.state -name g -ref.Mach 2",
     "# [000] err 0005: error in input: '--equation.of.state -name g -ref.Mach 2'; '-ref.Mach'; "
     "garbage after the end of the input ?\n"},
    {"--equation.of.state -R 287,22",
     "# [000] err 0005: error in input: '--equation.of.state -R 287,22'; '287,22'; not a number\n"},
    {"--equation.of.state -gamma x1.4",
     "# [000] err 0005: error in input: '--equation.of.state -gamma x1.4'; 'x1.4'; not a number\n"},
};

TEST_F(Registry, BadPerfectGasLinesAddNothing)
{
  for (const bad_line_t& bad : kBadLines) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(eos_ideal_gas_parse(7, "g", -1, bad.line), 0) << bad.line;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), bad.message);
    EXPECT_EQ(eos_count(), 0);
    // The name is passed as an argument, so it is known even for lines without -name. It must
    // still be free after a failure, or a corrected line with the same name would be refused as a
    // duplicate.
    EXPECT_EQ(unique_find_name("g"), nullptr);
  }
}

TEST_F(Registry, AddRegistersTheNameUnderItsKind)
{
  ASSERT_EQ(eos_ideal_gas_parse(42, "air", -1, "--equation.of.state -id 42 -name air -type eos.ideal.gas"), 1);
  const unique_t* entry = unique_find_name("air");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->kind, static_cast<std::uint32_t>(UNIQUE_EOS));
  EXPECT_EQ(entry->id, 42u);
  EXPECT_EQ(entry->index, 0u);
  const eos_t* e = eos_get(0);
  EXPECT_STREQ(e->name, "air");
  // This compares addresses, not text: the record holds its own copy of the name, apart from the
  // registry's.
  EXPECT_NE(e->name, entry->name);
  EXPECT_EQ(e->id, 42u);
  EXPECT_EQ(e->index, 0u);
}

TEST_F(Registry, DuplicateNameFailsTheLine)
{
  ASSERT_EQ(eos_ideal_gas_parse(1, "air", -1, "--equation.of.state -name air"), 1);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(eos_ideal_gas_parse(2, "air", -1, "--equation.of.state -name air -R 300"), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "# [000] err 0008: duplicate name: 'air'\n");
  EXPECT_NE(out.find("problem with creating new eos line file eos_ideal_gas.cpp, line "), std::string::npos) << out;
  EXPECT_EQ(eos_count(), 1);
  // 287.22 is the default R of the first line; 300 here would mean that the refused line had
  // overwritten the record.
  EXPECT_DOUBLE_EQ(eos_get(0)->R, 287.22);
}

TEST_F(Registry, ReservedKeywordIsRefused)
{
  // The kind of the existing entry selects the message: a keyword gives 0007, while a name held by
  // another gas gives 0008.
  ASSERT_NE(unique_add(0, 0, UNIQUE_KEYWORD, "%s", "stdout"), nullptr);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(eos_ideal_gas_parse(1, "stdout", -1, "--equation.of.state"), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "# [000] err 0007: reserved keyword: 'stdout'\n");
  EXPECT_EQ(eos_count(), 0);
}

TEST_F(Registry, NameIsTakenLiterally)
{
  // If the name were used as a printf format, %s and %n would read arguments that were not passed.
  ASSERT_EQ(eos_ideal_gas_parse(1, "a%sb%n", -1, "--equation.of.state"), 1);
  EXPECT_STREQ(eos_get(0)->name, "a%sb%n");
}

double marker_a(const eos_t*, double, double, double) { return 1.0; }
double marker_b(const eos_t*, double, double, double) { return 2.0; }

TEST_F(Registry, LaterPairOfASlotWins)
{
  eos_param_t param[EOS_PARAM_COUNT];
  eos_ideal_gas_defaults(param);
  eos_slot_pair_t pairs[EOS_SLOT_COUNT];
  eos_ideal_gas_slots(pairs);
  // A pair carries its own slot number, so a position in the array does not fix the slot.
  // Positions 16 and 17 both name E_epsilon here; the second one stays, giving 2.0.
  pairs[16] = eos_pair(marker_a, EOS_SLOT_E_EPSILON);
  pairs[17] = eos_pair(marker_b, EOS_SLOT_E_EPSILON);
  eos_t* e = eos_add(3, "twice", param, pairs, eos_ideal_gas_print, eos_ideal_gas_bind);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->E_epsilon(e, 0, 0, 0), 2.0);
}

TEST_F(Registry, SlotNumberOutOfRangeAddsNothing)
{
  eos_param_t param[EOS_PARAM_COUNT];
  eos_ideal_gas_defaults(param);
  eos_slot_pair_t pairs[EOS_SLOT_COUNT];
  eos_ideal_gas_slots(pairs);
  // Valid slots run from 0 to EOS_SLOT_COUNT - 1, so this is the first number past the end.
  pairs[5].slot = EOS_SLOT_COUNT;
  testing::internal::CaptureStderr();
  EXPECT_EQ(eos_add(3, "bad", param, pairs, eos_ideal_gas_print, eos_ideal_gas_bind), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("bug 0000: bug in file:"), std::string::npos);
  EXPECT_EQ(eos_count(), 0);
  EXPECT_EQ(unique_find_name("bad"), nullptr);
}

TEST_F(Registry, SetRefillsAnExistingRecord)
{
  ASSERT_EQ(eos_ideal_gas_parse(1, "first", -1, "--equation.of.state"), 1);
  // eos_set takes name and id from this registry entry, which is why the record turns into second
  // with id 9.
  const unique_t* other = unique_add(9, 0, UNIQUE_EOS, "%s", "second");
  eos_param_t param[EOS_PARAM_COUNT];
  eos_ideal_gas_defaults(param);
  param[EOS_PARAM_R].value = 100.0;
  eos_slot_pair_t pairs[EOS_SLOT_COUNT];
  eos_ideal_gas_slots(pairs);
  eos_t* e = eos_get(0);
  ASSERT_EQ(eos_set(e, other, param, pairs, eos_ideal_gas_print, eos_ideal_gas_bind), 1);
  EXPECT_STREQ(e->name, "second");
  EXPECT_EQ(e->id, 9u);
  EXPECT_DOUBLE_EQ(e->param[EOS_PARAM_R].value, 100.0);
  pairs[0].slot = -1;
  EXPECT_EQ(eos_set(e, other, param, pairs, eos_ideal_gas_print, eos_ideal_gas_bind), 0);
}

TEST_F(Registry, StartUpTableNumbersRecordsInInputOrder)
{
  ASSERT_EQ(eos_ideal_gas_parse(4, "air", -1, "--equation.of.state"), 1);
  ASSERT_EQ(eos_ideal_gas_parse(11, "argon", -1, "--equation.of.state -R 208.13 -gamma 1.667"), 1);
  ASSERT_EQ(eos_ideal_gas_parse(12, "ablation.gas", -1, "--equation.of.state"), 1);
  // eos_print calls the print function of the record, so replacing it changes the last row's text
  // and leaves the other two alone.
  eos_get(2)->print = eos_ablation_print;
  const std::string text = printed([](std::FILE* f) { eos_print(f); });
  const std::string expected =
      "# eos:    1; name:                  air; id:     4\n"
      "#     ideal gas: R = +2.87220000000000e+02; Gamma = +1.40000000000000e+00\n"
      "# eos:    2; name:                argon; id:    11\n"
      "#     ideal gas: R = +2.08130000000000e+02; Gamma = +1.66700000000000e+00\n"
      "# eos:    3; name:         ablation.gas; id:    12\n"
      "# Equilbirum tabulated ideal gas\n";
  // Sizes are unsigned: without this check a short text would make the difference below wrap to a
  // huge position, and substr would throw.
  ASSERT_GE(text.size(), expected.size());
  EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
  EXPECT_NE(text.find("EOS"), std::string::npos);
  EXPECT_LT(text.find("EOS"), text.find("eos:    1"));
}

TEST_F(Registry, ReleaseEmptiesTheRegistry)
{
  ASSERT_EQ(eos_ideal_gas_parse(1, "a", -1, "--equation.of.state"), 1);
  ASSERT_EQ(eos_ideal_gas_parse(2, "b", -1, "--equation.of.state"), 1);
  eos_dealloc();
  EXPECT_EQ(eos_count(), 0);
  // The registry is usable again without another eos_init. The new name differs from a and b, so
  // this does not show whether those names are free again.
  ASSERT_EQ(eos_ideal_gas_parse(3, "c", -1, "--equation.of.state"), 1);
  EXPECT_EQ(eos_count(), 1);
}

TEST_F(Registry, ManyRecordsKeepTheirValuesWhenTheArrayGrows)
{
  for (int i = 0; i < 23; ++i) {
    std::string name = "g", line = "--equation.of.state -R ";
    name += std::to_string(i);
    line += std::to_string(100 + i);
    ASSERT_EQ(eos_ideal_gas_parse(static_cast<std::uint32_t>(i), name.c_str(), -1, line.c_str()), 1);
  }
  // Checked after the last add, so a record lost or changed while the array grew would show;
  // record 7, for example, must still have R 107.
  for (int i = 0; i < 23; ++i) {
    EXPECT_DOUBLE_EQ(eos_get(static_cast<std::uint32_t>(i))->R, 100 + i);
    EXPECT_EQ(eos_get(static_cast<std::uint32_t>(i))->index, static_cast<std::uint32_t>(i));
  }
}

TEST(EosClearString, FreesAndNulls)
{
  char* s = strdup("x");
  eos_clear_string(&s);
  EXPECT_EQ(s, nullptr);
  // Clearing twice is allowed: the first call leaves a null pointer and the second accepts it.
  eos_clear_string(&s);
  EXPECT_EQ(s, nullptr);
}

// The hooks read a cell from the table of per-cell value arrays.
TEST_F(Registry, PhysicsHooksReachTheCellsGas)
{
  ASSERT_EQ(molecular_parse(1, "suth", "--molecular"), 1);
  ASSERT_EQ(eos_ideal_gas_parse(2, "air", 0, "--equation.of.state"), 1);
  const eos_t* air = eos_get(0);
  double r[2] = {1.2, 0.6}, p[2] = {1e5, 3e5}, T[2] = {0, 0};
  double ru[2] = {12.0, -30.0}, rv[2] = {0.0, 6.0}, rw[2] = {-2.4, 0.0}, rE[2] = {0, 0};
  for (int c = 0; c < 2; ++c) {
    // Cell 0 gets T = 1e5 / (287.22 * 1.2), about 290.1, and V2 = (144 + 5.76) / 1.44 = 104. The
    // 5.0 given to e below is given to cell_pressure too, so that the energy is built and taken
    // apart with the same value.
    T[c] = air->T(air, r[c], p[c]);
    const double V2 = (ru[c] * ru[c] + rv[c] * rv[c] + rw[c] * rw[c]) / (r[c] * r[c]);
    rE[c] = r[c] * air->e(air, r[c], p[c], T[c], V2, 5.0);
  }
  // The entries not set below stay null, and the array ends at PHYS_VALUE_RE, so the hooks tested
  // here can use just the seven quantities filled in.
  double* values[PHYS_VALUE_RE + 1] = {};
  values[PHYS_VALUE_R] = r;
  values[PHYS_VALUE_P] = p;
  values[PHYS_VALUE_T] = T;
  values[PHYS_VALUE_RU] = ru;
  values[PHYS_VALUE_RV] = rv;
  values[PHYS_VALUE_RW] = rw;
  values[PHYS_VALUE_RE] = rE;
  // The hooks every new system starts from.
  const phys_table_t phys = sys_uns_model_defaults().phys;
  for (uint_t c = 0; c < 2; ++c) {
    EXPECT_NEAR(phys.cell_pressure(air, values, c, 5.0), p[c], 1e-9 * p[c]);
    EXPECT_DOUBLE_EQ(phys.cell_cp(air, values, c), air->cp);
    EXPECT_DOUBLE_EQ(phys.face_cp(air, values, c, c), phys.cell_cp(air, values, c));
    const molecular_t* m = molecular_get(0);
    EXPECT_DOUBLE_EQ(phys.viscosity(air, m, values, c), m->mu(air, m, r[c], p[c], T[c]));
  }
  EXPECT_DOUBLE_EQ(phys.tke(values, 1), 0.0);
  // The k-omega entries report until a mixture model fills them.
  EXPECT_EQ(phys.kw_face_diffusion, sys_uns_kw_face_diffusion_unbound);
  EXPECT_EQ(phys.kw_face_wall_distance, sys_uns_kw_face_wall_distance_unbound);
  EXPECT_DOUBLE_EQ(phys.hoop(3.0, 2.0), 0.0);
  EXPECT_DOUBLE_EQ(phys.area_scale(0.3), 1.0);
}

}  // namespace

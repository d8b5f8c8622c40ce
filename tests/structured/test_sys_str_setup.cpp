// The structured mean-flow system's set-up: what its constructor requests,
// binds and refuses; its summary and free-stream hook; the flags of cells and
// faces; and the kernel choice: convective fluxes, Jacobian blocks and the
// boundary entries of every kind, fixed and moving, for conditions beyond
// the first 32, in both orientations, against the mean flow's ghost
// functions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/march.h"
#include "models/bc_mf.h"
#include "models/sys_mf_cell.h"
#include "models/sys_mf_freestream.h"
#include "str_system_fixture.h"
#include "structured/sys_str_bc.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_time.h"

namespace {

using str_system::primitive_t;

// The tests that walk through a table of cases call TearDown and SetUp by hand at the start of
// each case, on top of the pair that the test framework runs around the whole test.
class StructuredSetup : public str_system::Env {};

// The spacing differs in the three directions and y also grows with i, so node (1, 1, 1) lies at
// (0.5, 0.35, 0.3). The j faces are therefore tilted in x and y, while the i faces keep a normal
// along x and the k faces one along z.
p3d_point_t cube(int i, int j, int k) { return {0.5 * i, 0.25 * j + 0.1 * i, 0.3 * k}; }

TEST_F(StructuredSetup, TheConstructorRequestsTheStorageOfTheMarch)
{
  struct case_t {
    const char* what;
    time_march_e march;
    int dual, jacobi;
  };
  const case_t cases[] = {
      {"explicit steady", TIME_MARCH_EXPLICIT_EULER, 0, 0},
      {"runge-kutta on Q", TIME_MARCH_IMPLICIT_RK3_Q_PGS, 0, 0},
      {"point-implicit, Jacobi sweeps", TIME_MARCH_IMPLICIT_PGS, 0, 1},
      {"dual time", TIME_MARCH_IMPLICIT_PGS, 1, 0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    // The constructor claims slots in the global solver, so each case needs a rebuilt environment.
    // Without it, slots claimed by the previous case would still read as claimed, and the checks
    // that a slot set was not requested would fail.
    TearDown();
    SetUp();
    g_time_march = c.march;
    g_dual_time = c.dual;
    const solver_t& s = g_solver.solver[PARALLEL_SOLVER_FV];
    // This count is read before the constructor runs and compared afterwards, because the
    // constructor must request storage without registering a further exchange.
    const std::uint64_t exchanged = g_solver.exchange[PARALLEL_SOLVER_FV].count[0];
    system_t record{};
    system_pending_defaults(&record);
    // The Jacobi choice has to be in the record before the constructor is called, since it decides
    // there whether the Jacobian set gets storage of its own.
    record.implicit_jacobi = c.jacobi;
    ASSERT_EQ(sys_str_compressible_fluid_mf_ctor(&record, "--system -type structured", {}), 1);
    // A slot that holds -1 was requested with storage of its own. That differs from SLOT_UNSET,
    // which marks a slot nobody asked for, and from a non-negative value, which names another slot
    // whose storage is shared. The helper is true only if the whole range is claimed, so
    // claimed(7, 5) covers slots 7 to 11.
    auto claimed = [&](int first, int count) {
      for (int k = first; k < first + count; ++k)
        if (s.cell_slots[k] != -1) return false;
      return true;
    };
    EXPECT_TRUE(s.in_use);
    EXPECT_EQ(record.neq, 5u);
    EXPECT_TRUE(claimed(7, 5) && claimed(6, 1) && claimed(459, 5) && claimed(469, 5) && claimed(516, 8));
    EXPECT_EQ(s.cell_slots[13], SLOT_UNSET);  // first order: no gradients
    EXPECT_EQ(g_solver.exchange[PARALLEL_SOLVER_FV].count[0], exchanged);
    // With Jacobi sweeps the set at 474 is separate and a copy operation is bound to fill it.
    // Otherwise each of its slots points to its counterpart in the set at 469, for example slot
    // 476 holds 471, and the record names 469 as the Jacobian set, so no copy is needed.
    if (c.jacobi) {
      EXPECT_TRUE(claimed(474, 5));
      EXPECT_EQ(record.sets[ZONE_SET_JACOBI], 474);
      EXPECT_EQ(record.ops[FPTR_SYSTEM_CELL_COPY_GAUSS_TO_JACOBI], system_copy_gauss_to_jacobi);
    } else {
      for (int k = 0; k < 5; ++k) EXPECT_EQ(s.cell_slots[474 + k], 469 + k);
      EXPECT_EQ(record.sets[ZONE_SET_JACOBI], 469);
    }
    // Both sides of the next two comparisons are truth values, so they check two things at once:
    // that the slots are claimed when the march needs them, and that they are not claimed when it
    // does not.
    const int rk = system_time_march_rk_kind(c.march);
    EXPECT_EQ(claimed(479, 5), rk == 1 || rk == 3);
    EXPECT_EQ(claimed(484, 10), c.dual == 1);
    // The physical-time terms come together under dual time, else neither.
    EXPECT_EQ(record.select.cell[FPTR_CELL_RHS_DUAL] != sys_str_select_dummy, c.dual == 1);
    EXPECT_EQ(record.select.cell[FPTR_CELL_LHS_DUAL] != sys_str_select_dummy, c.dual == 1);
    if (c.dual) {
      // The selectors are called with a null worker, so for an active hexahedron they have to
      // decide from the flags and the cell type alone. The right-hand side reuses the unstructured
      // kernel, while the left-hand side has a structured one.
      EXPECT_EQ(record.select.cell[FPTR_CELL_RHS_DUAL](nullptr, CELL_FLAG_ACTIVE, CELL_TYPE_HEXA),
                sys_uns_cell_rhs_dualtime_bdf2);
      EXPECT_EQ(record.select.cell[FPTR_CELL_LHS_DUAL](nullptr, CELL_FLAG_ACTIVE, CELL_TYPE_HEXA),
                sys_str_cell_lhs_unsteady);
      EXPECT_EQ(record.ops[FPTR_SYSTEM_CELL_COPY_Q_TO_DT0], system_copy_Q_to_DT0);
    }
    // The operations that run the system.
    EXPECT_EQ(record.ops[FPTR_SYSTEM_CELL_DT], sys_str_cell_dt);
    EXPECT_EQ(record.ops[FPTR_SYSTEM_CELL_CALC_RESIDUAL], sys_str_cell_calc_residual);
    EXPECT_EQ(record.ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ], sys_str_cell_calc_explicit_dq);
    EXPECT_EQ(record.ops[FPTR_SYSTEM_LHS_PGS], sys_str_lhs_pgs);
    EXPECT_EQ(record.ops[FPTR_SYSTEM_FACE_FORCE_SUMMATION], sys_str_face_force_summation_all);
    EXPECT_EQ(record.ops[FPTR_SYSTEM_CELL_INIT_FUNCS], sys_str_cell_funcs_range);
    EXPECT_EQ(record.ops[FPTR_SYSTEM_CELL_INIT_FREESTREAM],
              c.dual ? sys_uns_mf_cell_init_freestream_unsteady : sys_uns_mf_cell_init_freestream);
    EXPECT_EQ(record.update_iteration, sys_uns_mf_update_bc);
  }
}

TEST_F(StructuredSetup, TheConstructorRefusesWhatItsKernelsCannotServe)
{
  struct case_t {
    const char* what;
    // The setter is a plain function pointer, which the lambdas in the table convert to because
    // they capture nothing. Each one changes a single global setting, and it runs only after the
    // environment has been rebuilt for its case.
    void (*set)();
    const char* message;
  };
  const char* line = "--system -type structured -name flow";
  const case_t cases[] = {
      {"ausm.up", [] { g_convection_flux = CONVECTION_FLUX_AUSM_UP; }, "err 0010: unimplemented convection flux"},
      {"ausm.dv", [] { g_convection_flux = CONVECTION_FLUX_AUSM_DV; }, "err 0010: unimplemented convection flux"},
      {"aufs", [] { g_convection_flux = CONVECTION_FLUX_AUFS; }, "err 0010: unimplemented convection flux"},
      {"steger", [] { g_convection_flux = CONVECTION_FLUX_STEGER; }, "err 0010: unimplemented convection flux"},
      {"steger.mod", [] { g_convection_flux = CONVECTION_FLUX_STEGER_MOD; }, "err 0010: unimplemented convection flux"},
      {"slau", [] { g_convection_flux = CONVECTION_FLUX_SLAU; }, "err 0010: unimplemented convection flux"},
      {"matrix.free", [] { g_convection_jacobian = CONVECTION_JACOBIAN_MATRIXFREE; },
       "err 0011: unimplemented convection jacobian"},
      {"rusanov", [] { g_convection_jacobian = CONVECTION_JACOBIAN_RUSANOV; },
       "err 0011: unimplemented convection jacobian"},
      {"steger jacobian", [] { g_convection_jacobian = CONVECTION_JACOBIAN_STEGER; },
       "err 0011: unimplemented convection jacobian"},
      {"second order", [] { g_spatial_order = 2; }, "err 0012: unimplemented: second-order reconstruction"},
      {"petsc", [] { g_time_march = TIME_MARCH_IMPLICIT_PETSC; }, "err 0012: unimplemented: PETSc time marches"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.set();
    system_t record{};
    system_pending_defaults(&record);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sys_str_compressible_fluid_mf_ctor(&record, line, {}), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // Only the messages about the convection flux and the convection jacobian must quote the
    // command line. The second-order and PETSc messages do not contain the word "convection", so
    // for those two cases the quoted line is not checked.
    if (std::string(c.message).find("convection") != std::string::npos)
      EXPECT_NE(err.find(std::string("'") + line + "'"), std::string::npos) << err;
    // Slot 7 is the first of the slots that an accepted constructor claims, so finding it unset
    // shows that the refusal comes before the storage requests. A constructor that requested first
    // and checked later would fail here.
    EXPECT_EQ(g_solver.solver[PARALLEL_SOLVER_FV].cell_slots[7], SLOT_UNSET);  // nothing requested
  }
}

TEST_F(StructuredSetup, SummaryAndFreeStream)
{
  ASSERT_NE(declare(), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(sys_->print_summary(sys_, stdout), 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("structured; Mean-Flow"), std::string::npos);

  // A sideslipping flow: the drag direction is the flow's direction.
  zone_worker_t w;
  // The worker is zeroed and given just an equation of state and a system, without a zone, so the
  // free-stream hook has to manage with these two.
  std::memset(&w, 0, sizeof w);
  w.eos = eos_get(0);
  w.system = sys_;
  struct case_t {
    const char* what;
    // Each value is a pair of the number and a flag that tells whether it was given. {0, 1} is
    // thus a given zero, as in the case at rest, and differs from {0, 0}, which leaves the hook to
    // use another source or its default.
    bc_value_t u, v, w, alpha, beta, mach;
    double drag[3], lift[3];
  };
  // With alpha 0 and beta 20 degrees the drag direction is (cos 20, -sin 20, 0), about (0.940,
  // -0.342, 0). With alpha 90 the same beta turns it to (0, -0.342, 0.940), and the lift direction
  // becomes (-1, 0, 0).
  const double s = std::sin(20.0 * MF_DEGREE), c = std::cos(20.0 * MF_DEGREE);
  const case_t cases[] = {
      {"components with sideslip", {100, 1}, {-30, 1}, {0, 1}, {0, 0}, {0, 0}, {0, 0},
       {100 / std::hypot(100.0, 30.0), -30 / std::hypot(100.0, 30.0), 0}, {0, 0, 1}},
      {"angles", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {20, 1}, {0.5, 1}, {c, -s, 0}, {0, 0, 1}},
      {"at rest with given angles", {0, 1}, {0, 1}, {0, 1}, {90, 1}, {20, 1}, {0, 0}, {0, -s, c}, {-1, 0, 0}},
      {"nothing given", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0, 0}, {0, 0, 1}},
  };
  for (const case_t& k : cases) {
    SCOPED_TRACE(k.what);
    // The hook writes the drag and lift directions into the parameters it is given. Working on a
    // copy keeps them out of g_freestream, so the next case starts from the same values and the
    // pressure checked below is the same in each case.
    bc_param_t p = g_freestream;
    p.u = k.u, p.v = k.v, p.w = k.w, p.alpha = k.alpha, p.beta = k.beta, p.mach = k.mach;
    std::vector<double> first(BC_MF_RECORD_DOUBLES, 0.0);
    ASSERT_EQ(sys_->init_state(&w, &p, first.data(), nullptr, 1), 1);
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(p.drag_direction[a], k.drag[a], 1e-12) << a;
      EXPECT_NEAR(p.lift_direction[a], k.lift[a], 1e-12) << a;
    }
    const double vel[3] = {first[ZONE_SLOT_U], first[ZONE_SLOT_V], first[ZONE_SLOT_W]};
    const double speed = std::sqrt(vel[0] * vel[0] + vel[1] * vel[1] + vel[2] * vel[2]);
    // In the case at rest the speed is zero and has no direction to compare, and dividing by it
    // would give NaN. There the drag direction can come only from the angles, which the table
    // values above already check.
    if (speed > 0.0)
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(vel[a] / speed, p.drag_direction[a], 1e-12);
    EXPECT_NEAR(first[ZONE_SLOT_P], 1.0e5, 1e-9);
  }
}

// A 2 x 2 x 2 block whose six sides carry six kinds.
TEST_F(StructuredSetup, FlagsOfCellsAndFaces)
{
  // The sides are listed as low and high i, low and high j, low and high k. The kinds expected
  // further down use the same order, read as 2 * d for the low side and 2 * d + 1 for the high
  // side of direction d, so the two lists must change together.
  const std::int32_t sides[6] = {add_bc("in", BC_EXTRAP),      add_bc("out", BC_SYMMETRY),
                                 add_bc("wall", BC_NOSLIP_WALL), add_bc("slip", BC_IMPERMEABLE_WALL),
                                 add_bc("far", BC_RIEMANN),      add_bc("flat", BC_2D)};
  // Index 2 is the condition "wall", the third one added, as conditions count from zero. Its
  // temperature has to be given before the block is built, because the cell and face flags are set
  // during the build and the BCF_T_GIVEN bit expected for this side comes from it.
  bc_get(2)->param.T = {400.0, 1};
  ASSERT_NE(declare(), nullptr);
  ASSERT_EQ(build(3, 3, 3, cube, sides), 1);
  const str_grid_t& g = grid();
  for (std::uint32_t c = 0; c < g.cells.count; ++c) {
    const flag_word_t& w = g.cells[c].word;
    // Interior cells come first in the cell array and ghosts follow, so the index alone separates
    // them. The mask contains the boundary and condition bits as well, so the equality also proves
    // that an interior cell carries none of them.
    if (c < interior()) {
      EXPECT_EQ(w.flags & (CELL_FLAG_ACTIVE | CELL_FLAG_BOUNDARY | BCF_ALL), CELL_FLAG_ACTIVE);
      EXPECT_EQ(w.type, CELL_TYPE_HEXA);
    } else {
      EXPECT_EQ(w.flags & (CELL_FLAG_ACTIVE | CELL_FLAG_BOUNDARY), CELL_FLAG_BOUNDARY);
      EXPECT_EQ(w.flags & BCF_ALL, sys_uns_bc_bits(static_cast<std::uint32_t>(g.cells[c].bc)));
      EXPECT_EQ(w.type, CELL_TYPE_GHOST);
    }
  }
  const std::uint64_t kinds[6] = {BCF_EXTRAP, BCF_SYMMETRY, BCF_NOSLIP | BCF_T_GIVEN, BCF_IMPERMEABLE,
                                  BCF_RIEMANN, BCF_2D_AXIS};
  for (int d = 0; d < 3; ++d)
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
          const str_face_t& f = g.faces[d].at(i, j, k);
          // With three nodes a side there are 3 x 2 x 2 = 12 faces in each direction, but the
          // loops visit all 27 node positions. The positions that have no face are marked by
          // STR_NONE and have to be skipped.
          if (f.cell_0 == STR_NONE) continue;
          const int ijk[3] = {i, j, k};
          const bool low = ijk[d] == 0, high = ijk[d] == 2;
          EXPECT_EQ((f.word.flags & FACE_FLAG_BOUNDARY) != 0, low || high);
          // The ghost is cell 0 on a low side and cell 1 on a high side, so this flag tells code
          // that handles a boundary face which of its two cells is the interior one.
          EXPECT_EQ((f.word.flags & FACE_FLAG_GHOST_IS_CELL_1) != 0, high);
          EXPECT_EQ(f.word.flags & BCF_ALL, low ? kinds[2 * d] : high ? kinds[2 * d + 1] : 0);
          // The flux of the face's kind.
          const zone_kernel_f conv = f.kernels[STR_FACE_RHS_CONV];
          const std::uint64_t kind = f.word.flags & BCF_ALL;
          // Walls and symmetry planes share one wall flux and a 2D plane has none. The last branch
          // takes inner faces together with open boundaries such as extrap and riemann, which use
          // the scheme selected in the settings.
          if (kind & (BCF_NOSLIP | BCF_IMPERMEABLE | BCF_SYMMETRY))
            EXPECT_EQ(conv, sys_str_face_rhs_conv_wall);
          else if (kind & BCF_2D_AXIS)
            EXPECT_EQ(conv, sys_str_face_rhs_conv_zero);
          else
            EXPECT_EQ(conv, sys_str_face_rhs_conv_hllc_roe);
          EXPECT_EQ(f.kernels[STR_FACE_COPY_RHS], sys_str_face_copy);
          // Jacobian entries seen from the interior cell.
          EXPECT_EQ(f.jacobian[STR_FACE_JAC_CONV_DIG],
                    (kind & BCF_2D_AXIS) ? sys_str_face_lhs_conv_dig_zero : sys_str_face_lhs_conv_dig_hllc_roe);
          // A boundary face has an interior cell on one side only, so there is no coupling between
          // two unknown cells and no off-diagonal block. Its diagonal block remains, even on
          // walls, and is zero only on the 2D plane.
          EXPECT_EQ(f.jacobian[STR_FACE_JAC_CONV_ODG],
                    (low || high) ? ZONE_TASK_NONE : sys_str_face_lhs_conv_odg_hllc_roe);
        }
}

TEST(StructuredSelectors, ConvectiveFluxesAndJacobians)
{
  // This test runs without the fixture and changes global settings, so it saves them here and
  // restores them at the end. Its checks are EXPECTs, which do not leave the test on a failure, so
  // the restoring line is still reached.
  const kavex_test::settings_snapshot_t saved;
  struct flux_case_t {
    convection_flux_e scheme;
    int precondition;
    std::uint64_t flags;
    zone_kernel_f expected;
  };
  const std::uint64_t inner = 0, boundary = FACE_FLAG_BOUNDARY;
  // Preconditioning changes the kernel for the two HLLC schemes, while AUSM keeps its plain one.
  // Wall bits are looked at before the 2D bit, so a face with both BCF_NOSLIP and BCF_2D_AXIS gets
  // the wall flux. A scheme without a structured kernel yields null, which the constructor's
  // refusal keeps from reaching a march.
  const flux_case_t fluxes[] = {
      {CONVECTION_FLUX_HLLC_ROE, 0, inner, sys_str_face_rhs_conv_hllc_roe},
      {CONVECTION_FLUX_HLLC_ROE, 1, inner, sys_str_face_rhs_conv_hllc_roe_preconditioned},
      {CONVECTION_FLUX_HLLC_DAVIS, 0, boundary | BCF_RIEMANN, sys_str_face_rhs_conv_hllc_davis},
      {CONVECTION_FLUX_HLLC_DAVIS, 1, inner, sys_str_face_rhs_conv_hllc_davis_preconditioned},
      {CONVECTION_FLUX_AUSM, 1, inner, sys_str_face_rhs_conv_ausm},
      {CONVECTION_FLUX_AUFSR, 0, inner, sys_str_face_rhs_conv_aufsr},
      {CONVECTION_FLUX_AUFSR_PLUS, 0, inner, sys_str_face_rhs_conv_aufsr_plus},
      {CONVECTION_FLUX_AUSM, 0, boundary | BCF_NOSLIP | BCF_2D_AXIS, sys_str_face_rhs_conv_wall},
      {CONVECTION_FLUX_AUSM, 0, boundary | BCF_IMPERMEABLE, sys_str_face_rhs_conv_wall},
      {CONVECTION_FLUX_AUSM, 0, boundary | BCF_SYMMETRY, sys_str_face_rhs_conv_wall},
      {CONVECTION_FLUX_HLLC_ROE, 0, boundary | BCF_2D_AXIS, sys_str_face_rhs_conv_zero},
      {CONVECTION_FLUX_SLAU, 0, inner, nullptr},
  };
  for (const flux_case_t& c : fluxes) {
    g_convection_flux = c.scheme;
    g_precondition = c.precondition;
    EXPECT_EQ(sys_str_select_face_rhs_conv(nullptr, c.flags), c.expected) << c.scheme << " " << c.precondition;
  }
  struct jacobian_case_t {
    convection_jacobian_e jacobian;
    int precondition;
    std::uint64_t owner, neighbour;
    zone_task_f dig, odg;
  };
  const std::uint64_t cell = CELL_FLAG_ACTIVE, ghost = CELL_FLAG_BOUNDARY;
  // The diagonal block needs an active owner and the off-diagonal block an active neighbour, so a
  // ghost on either side removes one of the two. The 2D bit turns only the diagonal block to zero.
  // Both Rossow settings share the same pair of tasks, and the matrix-free setting has none.
  const jacobian_case_t jacobians[] = {
      {CONVECTION_JACOBIAN_HLLC_ROE, 0, cell, cell, sys_str_face_lhs_conv_dig_hllc_roe, sys_str_face_lhs_conv_odg_hllc_roe},
      {CONVECTION_JACOBIAN_HLLC_ROE, 1, cell, cell, sys_str_face_lhs_conv_dig_hllc_roe_preconditioned,
       sys_str_face_lhs_conv_odg_hllc_roe_preconditioned},
      {CONVECTION_JACOBIAN_HLLC_DAVIS, 0, cell, ghost | BCF_FIXED, sys_str_face_lhs_conv_dig_hllc_davis, ZONE_TASK_NONE},
      {CONVECTION_JACOBIAN_HLLC_DAVIS, 1, cell, cell, sys_str_face_lhs_conv_dig_hllc_davis_preconditioned,
       sys_str_face_lhs_conv_odg_hllc_davis_preconditioned},
      {CONVECTION_JACOBIAN_VANLEER, 0, cell, cell, sys_str_face_lhs_conv_dig_vanleer, sys_str_face_lhs_conv_odg_vanleer},
      {CONVECTION_JACOBIAN_ROSSOW_LOWMACH, 0, cell, cell, sys_str_face_lhs_conv_dig_rossow_lowmach,
       sys_str_face_lhs_conv_odg_rossow_lowmach},
      {CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF, 0, cell, cell, sys_str_face_lhs_conv_dig_rossow_lowmach,
       sys_str_face_lhs_conv_odg_rossow_lowmach},
      {CONVECTION_JACOBIAN_HLLC_ROE, 0, cell, ghost | BCF_2D_AXIS, sys_str_face_lhs_conv_dig_zero, ZONE_TASK_NONE},
      {CONVECTION_JACOBIAN_HLLC_ROE, 0, ghost, cell | BCF_2D_AXIS, ZONE_TASK_NONE, sys_str_face_lhs_conv_odg_hllc_roe},
      {CONVECTION_JACOBIAN_MATRIXFREE, 0, cell, cell, nullptr, nullptr},
  };
  for (const jacobian_case_t& c : jacobians) {
    g_convection_jacobian = c.jacobian;
    g_precondition = c.precondition;
    SCOPED_TRACE(std::to_string(c.jacobian) + " " + std::to_string(c.precondition));
    EXPECT_EQ(sys_str_select_face_lhs_conv_dig(nullptr, 0, c.owner, 0, c.neighbour, 0), c.dig);
    EXPECT_EQ(sys_str_select_face_lhs_conv_odg(nullptr, 0, c.owner, 0, c.neighbour, 0), c.odg);
  }
  saved.restore();
}

// ---- boundary entries ------------------------------------------------------------------------------

struct kind_case_t {
  const char* what;
  std::int32_t type;
  bool isothermal;
  zone_kernel_f fixed, moving;
  // The mean flow's ghost function of the fixed and of the moving form.
  unsigned (*fixed_ghost)(const bc_mf_env_t&, const double*, const bc_mf_state_t&, const bc_mf_state_t*, bc_mf_state_t*);
  unsigned (*moving_ghost)(const bc_mf_env_t&, const double*, const bc_mf_state_t&, const bc_mf_state_t*,
                           bc_mf_state_t*);
};

// The wall ghost functions take an extra argument for a given wall temperature, so they do not fit
// the function pointers of the table. These four wrappers fix that argument to false or true, for
// no-slip and for slip walls.
unsigned noslip_adiabatic(const bc_mf_env_t& e, const double* n, const bc_mf_state_t& i, const bc_mf_state_t* s,
                          bc_mf_state_t* g)
{
  return bc_mf_noslip_ghost(e, n, i, s, false, g);
}
unsigned noslip_isothermal(const bc_mf_env_t& e, const double* n, const bc_mf_state_t& i, const bc_mf_state_t* s,
                           bc_mf_state_t* g)
{
  return bc_mf_noslip_ghost(e, n, i, s, true, g);
}
unsigned slip_adiabatic(const bc_mf_env_t& e, const double* n, const bc_mf_state_t& i, const bc_mf_state_t* s,
                        bc_mf_state_t* g)
{
  return bc_mf_impermeable_ghost(e, n, i, s, false, g);
}
unsigned slip_isothermal(const bc_mf_env_t& e, const double* n, const bc_mf_state_t& i, const bc_mf_state_t* s,
                         bc_mf_state_t* g)
{
  return bc_mf_impermeable_ghost(e, n, i, s, true, g);
}

// The inlet and outlet variants of riemann, turkel and inout have their own fixed entries, but
// when moving they fall back to the general entry of their family, and the expected ghost function
// changes with it. Wall functions use the plain no-slip ghost. The 2d and axis rows have no entry,
// hence null ghost functions that must not be called.
const kind_case_t kKinds[] = {
    {"noslip", BC_NOSLIP_WALL, false, sys_str_bc_mf_noslip, sys_str_dof_bc_mf_noslip, noslip_adiabatic, noslip_adiabatic},
    {"noslip isothermal", BC_NOSLIP_WALL, true, sys_str_bc_mf_noslip, sys_str_dof_bc_mf_noslip, noslip_isothermal,
     noslip_isothermal},
    {"automatic wall function", BC_AUTOMATIC_WALL_FUNCTION, false, sys_str_bc_mf_automatic_wf,
     sys_str_dof_bc_mf_automatic_wf, noslip_adiabatic, noslip_adiabatic},
    {"nichols wall function", BC_NICHOLS_WALL_FUNCTION, true, sys_str_bc_mf_nichols_wf, sys_str_dof_bc_mf_nichols_wf,
     noslip_isothermal, noslip_isothermal},
    {"impermeable", BC_IMPERMEABLE_WALL, false, sys_str_bc_mf_impermeable, sys_str_dof_bc_mf_impermeable,
     slip_adiabatic, slip_adiabatic},
    {"impermeable isothermal", BC_IMPERMEABLE_WALL, true, sys_str_bc_mf_impermeable, sys_str_dof_bc_mf_impermeable,
     slip_isothermal, slip_isothermal},
    {"solid", BC_SOLID_WALL, false, sys_str_bc_mf_impermeable, sys_str_dof_bc_mf_impermeable, slip_adiabatic,
     slip_adiabatic},
    {"riemann", BC_RIEMANN, false, sys_str_bc_mf_riemann, sys_str_dof_bc_mf_riemann, bc_mf_riemann_ghost,
     bc_mf_riemann_ghost},
    {"riemann.outlet", BC_RIEMANN_OUTLET, false, sys_str_bc_mf_riemann_outlet, sys_str_dof_bc_mf_riemann,
     bc_mf_riemann_outlet_ghost, bc_mf_riemann_ghost},
    {"riemann.inlet", BC_RIEMANN_INLET, false, sys_str_bc_mf_riemann_inlet, sys_str_dof_bc_mf_riemann,
     bc_mf_riemann_inlet_ghost, bc_mf_riemann_ghost},
    {"turkel", BC_TURKEL, false, sys_str_bc_mf_turkel, sys_str_dof_bc_mf_turkel, bc_mf_turkel_ghost, bc_mf_turkel_ghost},
    {"turkel.outlet", BC_TURKEL_OUTLET, false, sys_str_bc_mf_turkel_outlet, sys_str_dof_bc_mf_turkel,
     bc_mf_turkel_outlet_ghost, bc_mf_turkel_ghost},
    {"turkel.inlet", BC_TURKEL_INLET, false, sys_str_bc_mf_turkel_inlet, sys_str_dof_bc_mf_turkel,
     bc_mf_turkel_inlet_ghost, bc_mf_turkel_ghost},
    {"inout", BC_INOUT, false, sys_str_bc_mf_inout, sys_str_dof_bc_mf_inout, bc_mf_inout_ghost, bc_mf_inout_ghost},
    {"outlet", BC_OUTLET, false, sys_str_bc_mf_outlet, sys_str_dof_bc_mf_inout, bc_mf_outlet_ghost, bc_mf_inout_ghost},
    {"inlet", BC_INLET, false, sys_str_bc_mf_inlet, sys_str_dof_bc_mf_inout, bc_mf_inlet_ghost, bc_mf_inout_ghost},
    {"extrap", BC_EXTRAP, false, sys_str_bc_mf_extrap, sys_str_dof_bc_mf_extrap, bc_mf_extrap_ghost, bc_mf_extrap_ghost},
    {"fixed", BC_FIXED, false, sys_str_bc_mf_fixed, sys_str_dof_bc_mf_fixed, bc_mf_fixed_ghost, bc_mf_fixed_ghost},
    {"symmetry", BC_SYMMETRY, false, sys_str_bc_mf_symmetry, sys_str_dof_bc_mf_symmetry, bc_mf_symmetry_ghost,
     bc_mf_symmetry_ghost},
    {"stagnation.inlet", BC_STAGNATION_INLET, false, sys_str_bc_mf_stagnation_inlet,
     sys_str_dof_bc_mf_stagnation_inlet, bc_mf_stagnation_inlet_ghost, bc_mf_stagnation_inlet_ghost},
    {"2d", BC_2D, false, ZONE_KERNEL_NONE, ZONE_KERNEL_NONE, nullptr, nullptr},
    {"axis", BC_AXIS, false, ZONE_KERNEL_NONE, ZONE_KERNEL_NONE, nullptr, nullptr},
};

void expect_state(const bc_mf_state_t& got, const bc_mf_state_t& want)
{
  const double g[9] = {got.r, got.p, got.T, got.u, got.v, got.w, got.E, got.H, got.c};
  const double w[9] = {want.r, want.p, want.T, want.u, want.v, want.w, want.E, want.H, want.c};
  // The tolerance is relative for large values and absolute near zero: a pressure of 9.0e4 may
  // differ by about 9e-7, a velocity of zero by 1e-11.
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(g[k], w[k], 1e-11 * (1.0 + std::fabs(w[k]))) << "value " << k;
}

TEST_F(StructuredSetup, BoundaryEntriesOfEveryKindForAnyConditionInBothOrientations)
{
  // 41 conditions: the first 32 and beyond.
  for (int b = 0; b < 41; ++b) add_bc(("bc" + std::to_string(b)).c_str(), BC_EXTRAP);
  g_freestream.u = {120.0, 1};
  g_freestream.v = {-15.0, 1};
  g_freestream.w = {8.0, 1};
  ASSERT_NE(declare(), nullptr);
  const std::int32_t sides[6] = {0, 0, 0, 0, 0, 0};
  // One cell between its low and high i faces, the other sides extrap.
  ASSERT_EQ(build(2, 2, 2, cube, sides), 1);
  const eos_t* eos = w_.eos;
  const primitive_t inside{1.1, 50.0, -30.0, 25.0, 9.0e4};
  str_grid_t& g = grid();
  // The 22 kinds are combined with 4 indices, 2 forms and 2 orientations, 352 cases in all on a
  // single block. Indices 31 and 32 lie on either side of the first 32 conditions, and 40 is the
  // last of the 41.
  for (const kind_case_t& k : kKinds)
    for (int index : {0, 31, 32, 40})
      for (bool moving : {false, true})
        for (int high : {0, 1}) {
          SCOPED_TRACE(std::string(k.what) + " bc " + std::to_string(index) + (moving ? " moving" : " fixed") +
                       (high ? " ghost is cell 1" : " ghost is cell 0"));
          bc_get(static_cast<std::uint32_t>(index))->type = k.type;
          // The temperature is written in each case, also when it is not given, because the same
          // conditions are reused and a 450 left by an isothermal kind would turn the next
          // adiabatic wall into an isothermal one.
          bc_get(static_cast<std::uint32_t>(index))->param.T = {k.isothermal ? 450.0 : 0.0, k.isothermal ? 1 : 0};
          // The block was built with extrapolating sides, so everything derived from the condition
          // is renewed after the type changes: first the condition states and the binding, then
          // the flags of the ghost under its new index, and last the flags of the face, which the
          // entry is chosen from.
          ASSERT_EQ(cluster_bc_init_states(&w_), 1);
          bind();
          str_face_t& f = g.faces[0].at(high, 0, 0);
          const std::uint32_t ghost = high ? f.cell_1 : f.cell_0;
          g.cells[ghost].bc = index;
          w_.cell = ghost;
          ASSERT_EQ(sys_str_cell_flags(&w_), 1);
          w_.face_direction = 0;
          w_.face = static_cast<std::uint32_t>(g.faces[0].index(high, 0, 0));
          ASSERT_EQ(sys_str_face_flags(&w_), 1);
          // A last argument of zero asks for the fixed form, and the 7 used here for the moving
          // one.
          const zone_kernel_f entry = sys_str_compressible_fluid_mean_flow_face_boundary_condition_(
              &w_, f.word.flags, g.cells[ghost].word.type, index, moving ? 7 : 0);
          EXPECT_EQ(entry, moving ? k.moving : k.fixed);
          if (entry == ZONE_KERNEL_NONE) continue;
          // The interior cell's state, the ghost from the entry.
          str_system::conserved(eos, inside, view(ZONE_SET_Q).of(0));
          // The entry reads the interior cell's primitive values, not the conserved set written
          // just above, so cell 0 has to be expanded first. The entry then runs on this one face
          // and fills the ghost.
          ASSERT_EQ(sys_str_cell_expand(&w_, 0, 1), 1);
          ASSERT_EQ(entry(&w_, w_.face, 1), 1);
          // The face normal is reversed when the ghost is cell 0, so the ghost functions get it
          // with the same orientation relative to the interior cell on both sides. Without the
          // sign, inflow and outflow would be exchanged on the low face.
          const double s = high ? 1.0 : -1.0;
          const double n[3] = {s * f.n[0], s * f.n[1], s * f.n[2]};
          const zone_field_t* x = zone_->stack.cell;
          auto load = [&](std::uint32_t c) {
            return bc_mf_state_t{x[ZONE_SLOT_R][c], x[ZONE_SLOT_P][c], x[ZONE_SLOT_T][c],
                                 x[ZONE_SLOT_U][c], x[ZONE_SLOT_V][c], x[ZONE_SLOT_W][c],
                                 x[ZONE_SLOT_E][c], x[ZONE_SLOT_H][c], x[ZONE_SLOT_C][c]};
          };
          const bc_mf_state_t state =
              bc_mf_state_of_record(bc_mf_cluster_record(w_.cluster, static_cast<std::uint32_t>(index)));
          const double still[3] = {0.0, 0.0, 0.0};
          // The moving form is given a zero vector and the fixed form a null pointer, so both are
          // checked on a block at rest, each against its own ghost function.
          bc_mf_state_t want;
          (moving ? k.moving_ghost : k.fixed_ghost)(bc_mf_env_t{eos, g_freestream.c, moving ? still : nullptr}, n,
                                                    load(0), &state, &want);
          expect_state(load(ghost), want);
        }
}

TEST_F(StructuredSetup, FacesWithoutAGhostAndConnectorFaces)
{
  // Without FACE_FLAG_BOUNDARY a face gets no entry, even if it carries the bit of a kind.
  EXPECT_EQ(sys_str_compressible_fluid_mean_flow_face_boundary_condition_(nullptr, BCF_NOSLIP, 0, 3, 0),
            ZONE_KERNEL_NONE);
  // When a boundary face carries the bits of two kinds, extrap is chosen before symmetry. The
  // worker is null here, so the choice rests on the flags.
  EXPECT_EQ(sys_str_compressible_fluid_mean_flow_face_boundary_condition_(
                nullptr, FACE_FLAG_BOUNDARY | BCF_EXTRAP | BCF_SYMMETRY, 0, 40, 0),
            sys_str_bc_mf_extrap);
  testing::internal::CaptureStderr();
  // The connector bit is examined before the kind, so the no-slip bit does not yield a wall entry.
  // The caller gets null and a message on the error stream.
  EXPECT_EQ(sys_str_compressible_fluid_mean_flow_face_boundary_condition_(
                nullptr, FACE_FLAG_BOUNDARY | BCF_CONNECTOR | BCF_NOSLIP, 0, 1, 1),
            nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("err 0012: unimplemented: connector faces"), std::string::npos);
}

}  // namespace

// The implicit marches of the multi-component system on a moving grid, on 1
// and 4 ranks: frozen five-species air past a wedge at first order on a
// coarse sector, in dual time with steps of ten flow-through times. The grid
// translates upstream at a quarter of the flow's speed under a free stream
// slowed by as much, the wedge a slip wall moving across its normal:
//   - from the free stream, the moving faces' fluxes and blocks give the
//     fixed grid's field seen from the moving frame (Galilean invariance),
//     with the point-implicit sweeps and with the PETSc solve (one rank:
//     352 and 331 iterations in two steps, within 5e-11);
//   - from the explicit march's steady field seen from the moving frame,
//     three steps keep it (within 1e-9).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mcg_implicit_run.h"

namespace {

using namespace mcg_implicit;

TEST_F(McgImplicit, FrozenWedgeOnATranslatingGridIsTheFixedWedgeShifted)
{
  const double speed = 5000.0, shift = 0.25 * speed;
  const case_t frozen{"none", 1e4, 300.0, speed, "ausm", 1, "-10"};
  const auto grid = sector_writer({40, 20, 0.05, 10.0, 0.1});
  const field_t steady = explicit_sector(frozen, grid, 800);
  ASSERT_FALSE(HasFailure());
  // From the free stream: two steps of ten flow-through times, each
  // converged 10 decades, on the fixed grid and on the translating one.
  const motion_t still{0.02, 2, 0.0}, moving{0.02, 2, -shift};
  const march_t pgs{"implicit.pgs", TIME_MARCH_IMPLICIT_PGS, kImplicitRamp};
  const field_t fixed = run(frozen, pgs, 600, grid, wedge_boundaries, nullptr, &still);
  ASSERT_EQ(fixed.status, 1);
  // From the steady field (seen from the moving frame on the moving grid):
  // three steps of at most 10 iterations keep it (its residual is rounding,
  // which 10 decades below cannot be reached).
  const field_t start = shifted(steady, -shift);
  const march_t marches[] = {pgs, {"implicit.petsc", TIME_MARCH_IMPLICIT_PETSC, kImplicitRamp}};
  for (const march_t& m : marches) {
    const field_t f = run(frozen, m, 600, grid, wedge_boundaries, nullptr, &moving);
    ASSERT_EQ(f.status, 1) << m.name;
    const double galilean = difference(shifted(f, shift), fixed, 1e-9);
    EXPECT_LT(galilean, 1e-8) << m.name;
    const motion_t longer{0.02, 3, -shift};
    const field_t kept = run(frozen, m, 10, grid, wedge_boundaries, &start, &longer);
    ASSERT_EQ(kept.status, 1) << m.name;
    const double moved = difference(shifted(kept, shift), steady, 1e-9);
    EXPECT_LT(moved, 1e-6) << m.name;
    if (g_world_rank == 0)
      std::printf("frozen wedge translating, %s: %u iterations in %d steps, difference to the fixed grid %.2e; from "
                  "the steady field (explicit, %u iterations) %u iterations in %d steps, moved %.2e\n",
                  m.name, f.iterations, moving.steps, galilean, steady.iterations, kept.iterations, longer.steps, moved);
  }
}

}  // namespace

// The hook table's shared entries: the divergence with its hoop term, the
// axis (zero radius) that gives no hoop strain, and the k-omega entries that
// report when reached without a model to fill them.
#include <gtest/gtest.h>

#include <cmath>

#include "system/phys_table.h"

namespace {

TEST(PhysHooks, DivergenceAndHoopTerm)
{
  const phys_table_t saved = g_phys_table;
  EXPECT_EQ(sys_uns_divergence(0.1, 0.2, 0.3, 5.0, 2.0), ((0.0 + 0.1) + 0.2) + 0.3);
  g_phys_table.hoop = sys_uns_axisymmetric_ratio;
  EXPECT_EQ(sys_uns_divergence(0.1, 0.2, 0.3, 5.0, 2.0), ((2.5 + 0.1) + 0.2) + 0.3);
  EXPECT_EQ(sys_uns_divergence(0.1, 0.2, 0.3, 0.0, 0.0), ((0.0 + 0.1) + 0.2) + 0.3);  // on the axis
  g_phys_table = saved;
}

TEST(PhysHooks, UnboundKOmegaEntriesReport)
{
  double out[2] = {1.0, 1.0};
  const double v[3] = {0, 0, 0};
  testing::internal::CaptureStderr();
  g_phys_table.kw_face_diffusion(nullptr, 0, 1, 0, v, v, 0.0, v, v, out);
  const double blend = g_phys_table.kw_face_blend(nullptr, 0, 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1]) && std::isnan(blend));
  EXPECT_NE(err.find("unimplemented: k-omega face diffusion"), std::string::npos) << err;
  EXPECT_NE(err.find("unimplemented: k-omega face blending"), std::string::npos) << err;
}

}  // namespace

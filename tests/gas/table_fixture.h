#pragma once
// Fresh gas and table registries for every test, and small builders of
// tables whose values come from a given function of the node coordinates.
#include <gtest/gtest.h>

#include <string>

#include "core/unique.h"
#include "gas/eos.h"
#include "gas/hype_table.h"
#include "gas/hype_table_create.h"
#include "gas/molecular.h"
#include "gas_fixture.h"
#include "core/global_settings.h"

class TableRegistries : public testing::Test {
 protected:
  void SetUp() override
  {
    unique_init();
    molecular_init();
    eos_init();
    hype_table_init();
    hype_link_init();
    g_system_viscous = 0;
  }
  void TearDown() override
  {
    hype_table_dealloc();
    hype_link_dealloc();
    eos_dealloc();
    molecular_dealloc();
    unique_free();
    g_system_viscous = 0;
  }

  static hype_axis_spec_t axis(const char* name, long n, double min, double max, long nmin = 0, long nmax = 0)
  {
    return hype_axis_spec_make(name, n, min, max, nmin, nmax);
  }

  // A table of the given name whose value at node (i, j) is f(x_i, y_j).
  template <typename F>
  static hype_table_t* make(const char* name, const char* distribution, const hype_axis_spec_t& a0,
                            const hype_axis_spec_t& a1, F f, const char* key = "", const char* composition = "")
  {
    hype_distribution_t d;
    if (!hype_table_distribution(distribution, &d)) return nullptr;
    const hype_axis_spec_t axes[2] = {a0, a1};
    hype_table_t* t = hype_table_init_axes(name, key, axes, "create", d, composition);
    if (!t) return nullptr;
    for (std::uint32_t j = 0; j < t->axis[1].total; ++j)
      for (std::uint32_t i = 0; i < t->axis[0].total; ++i)
        t->values[i + j * t->axis[0].total] = f(t->axis[0].nodes[i], t->axis[1].nodes[j]);
    return t;
  }
};

// What a call wrote to the error stream.
template <typename F>
std::string stderr_of(F f)
{
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

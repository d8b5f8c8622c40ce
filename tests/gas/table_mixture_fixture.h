#pragma once
// A mixture test with the registries of equations of state, molecular models
// and property tables, and the mixture's table interface installed.
#include <gtest/gtest.h>

#include "gas/hype_mixture_mcg.h"
#include "core/global.h"
#include "gas/eos.h"
#include "gas/hype_table.h"
#include "gas/molecular.h"
#include "core/global_settings.h"
#include "chemistry/mcg_fixture.h"

namespace kavex_test {

class MixtureTableTest : public MixtureTest {
 protected:
  void SetUp() override
  {
    MixtureTest::SetUp();
    molecular_init();
    eos_init();
    hype_table_init();
    hype_link_init();
    hype_mixture_install(hype_mixture_mcg_ops());
    g_system_viscous = 0;
    g_run.finished_early = 0;
  }
  void TearDown() override
  {
    hype_mixture_install(nullptr);
    hype_table_dealloc();
    hype_link_dealloc();
    eos_dealloc();
    molecular_dealloc();
    MixtureTest::TearDown();
    g_run.finished_early = 0;
    g_system_viscous = 0;
  }
};

}  // namespace kavex_test

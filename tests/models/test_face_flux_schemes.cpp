// The registered convective fluxes against the kernels the gases select:
// a flux reaches exactly the gases its registration names, on fixed faces at
// both orders, and moving faces exactly where it says it has a moving form;
// the help lists every flux a system serves with its gases, and the words
// are unique.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "core/global_settings.h"
#include "input/global_help.h"
#include "models/face_flux_schemes.h"
#include "models/sys_eqb_conv.h"
#include "models/sys_mcg_kernels.h"
#include "models/sys_mf_conv.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"

namespace {

using selector_f = zone_kernel_f (*)(zone_worker_t*, std::uint64_t);

struct gas_case_t {
  const char* name;
  flx_gas_e gas;
  selector_f select;
};

const gas_case_t kGases[] = {
    {"perfect gas", FLX_GAS_PERFECT, sys_uns_compressible_fluid_mean_flow_face_rhs_conv_},
    {"equilibrium gas", FLX_GAS_EQUILIBRIUM, sys_uns_compressible_fluid_eqb_face_rhs_conv_},
    {"mixture", FLX_GAS_MIXTURE, sys_uns_compressible_fluid_mcg_face_rhs_conv_},
};

struct run_settings_t {
  convection_flux_e flux = g_convection_flux;
  std::int32_t order = g_spatial_order, precondition = g_precondition;
  ~run_settings_t()
  {
    g_convection_flux = flux;
    g_spatial_order = order;
    g_precondition = precondition;
  }
};

bool served(zone_kernel_f k) { return k != SYS_UNS_UNSUPPORTED && k != ZONE_KERNEL_NONE; }

TEST(FaceFluxSchemes, EachGasTakesTheFluxesItsRegistrationsName)
{
  const run_settings_t saved;
  g_precondition = 0;
  for (const flx_scheme_t& scheme : face_flux_schemes()) {
    g_convection_flux = static_cast<convection_flux_e>(scheme.id);
    for (const gas_case_t& gas : kGases) {
      EXPECT_EQ(face_flux_run_reaches(gas.gas), (scheme.gases & gas.gas) != 0) << scheme.keyword << ", " << gas.name;
      for (std::int32_t order : {1, 2}) {
        g_spatial_order = order;
        SCOPED_TRACE(std::string(scheme.keyword) + ", " + gas.name + ", order " + std::to_string(order));
        EXPECT_EQ(served(gas.select(nullptr, 0)), (scheme.gases & gas.gas) != 0);
        EXPECT_EQ(served(gas.select(nullptr, FACE_FLAG_MOVING)), (scheme.moving & gas.gas) != 0);
        // An interior face at second order and its first-order twin are two kernels.
        if (order == 2 && (scheme.gases & gas.gas)) {
          g_spatial_order = 1;
          const zone_kernel_f first = gas.select(nullptr, 0);
          g_spatial_order = 2;
          EXPECT_NE(first, gas.select(nullptr, 0));
        }
      }
    }
  }
}

TEST(FaceFluxSchemes, MovingFormsAreOfServedGasesAndWordsAreUnique)
{
  std::set<std::string> words;
  std::set<std::int32_t> codes;
  for (const flx_scheme_t& scheme : face_flux_schemes()) {
    EXPECT_EQ(scheme.moving & ~scheme.gases, 0u) << scheme.keyword;
    EXPECT_TRUE(words.insert(scheme.keyword).second) << scheme.keyword;
    EXPECT_TRUE(codes.insert(scheme.id).second) << scheme.keyword;
    EXPECT_EQ(face_flux_scheme(scheme.id), &scheme);
    // A flux no system serves has no help line and no blocks of its own.
    if (scheme.gases == FLX_GAS_NONE) EXPECT_EQ(scheme.turbulence, FLX_MASS_JACOBIAN_NONE) << scheme.keyword;
  }
  EXPECT_EQ(face_flux_scheme(-1), nullptr);
}

TEST(FaceFluxSchemes, HelpListsEveryServedFluxWithItsGases)
{
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  global_print_help(f);
  std::rewind(f);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  const std::size_t option = text.find("-convection.flux $flx\n");
  ASSERT_NE(option, std::string::npos);
  const std::string block = text.substr(option, text.find("-convection.jacobian", option) - option);
  for (const flx_scheme_t& scheme : face_flux_schemes()) {
    const std::size_t at = block.find(std::string(" ") + scheme.keyword + " ");
    EXPECT_EQ(at != std::string::npos, scheme.gases != FLX_GAS_NONE) << scheme.keyword;
    if (at == std::string::npos) continue;
    const std::string line = block.substr(at, block.find('\n', at) - at);
    EXPECT_NE(line.find(scheme.help), std::string::npos) << line;
    EXPECT_EQ(line.find("mcg") != std::string::npos, (scheme.gases & FLX_GAS_MIXTURE) != 0) << line;
    EXPECT_EQ(line.find("eqb") != std::string::npos, (scheme.gases & FLX_GAS_EQUILIBRIUM) != 0) << line;
    EXPECT_EQ(line.find("perfect gas") != std::string::npos, (scheme.gases & FLX_GAS_PERFECT) != 0) << line;
  }
}

}  // namespace

// The named HLLC Jacobian routines: each gathers the two cells (and the
// face's grid speed) and calls the inline form of jac_mf_hllc.h.
#include "flux/jac_mf_hllc.h"

#include "core/log.h"
#include "core/option_parse.h"
#include "system/sys_flow_slots.h"

namespace {

// All HLLC block kernels funnel through the template face_blocks, whose compile-time flags select
// the wave-speed estimate, the preconditioning and which of the two cell blocks is formed. Two
// macros stamp out the named kernels around it: those for fixed grids pass a normal speed of zero,
// and the _dof ones first derive it from the face. The preconditioned _dof kernels compute
// nothing, but log an error and return 0. jac_mf_hllc_check_settings turns down that same
// combination at the level of the solver options. Nothing is stored between calls; inputs come
// from the worker's zone pack, its gas and the global flux settings.
flx_mf_state_t cell_state(const zone_pack_record_t* pack, std::uint32_t cell)
{
  // The array is indexed by slot first, then by cell. The initialiser below is positional, so its
  // order must follow the member order of flx_mf_state_t; the last two members are set to zero,
  // not read from the pack.
  const zone_field_t* c = pack->cell;
  return {c[ZONE_SLOT_R][cell], c[ZONE_SLOT_P][cell], c[ZONE_SLOT_T][cell], c[ZONE_SLOT_U][cell], c[ZONE_SLOT_V][cell],
          c[ZONE_SLOT_W][cell],   c[ZONE_SLOT_E][cell], 0.0,                 0.0};
}

// The blocks of one face; A1 or A2 is null when its block is not asked for.
template <hllc_speeds_e S, bool Preconditioned, bool Owner, bool Neighbour>
success_t face_blocks(zone_worker_t* ctx, std::uint32_t cell_1, std::uint32_t cell_2, double v_n, const double n[3],
                      double* A1, double* A2)
{
  // The gas belongs to the worker, not to a cell, so both sides of the face are evaluated with the
  // same gas law.
  const eos_t* eos = ctx->eos;
  const double gamma = eos->gamma_fn(eos);
  // Both leading members receive the same gamma, because gamma_fn is given the gas alone and no
  // cell state.
  const jac_mf_gas_t gas{gamma, gamma, eos->h_f};
  // The setting is read only in the preconditioned instantiations; the others pass 0.0 whatever
  // the settings hold.
  const double eps = Preconditioned ? flx_mf_settings().precondition_eps : 0.0;
  // Owner and Neighbour must agree with the pointers: a flag may be true only if its block pointer
  // is not null. The macros keep this pairing, for example true, false with A, nullptr. cell_1 is
  // passed first and belongs to A1, cell_2 to A2.
  jac_mf_hllc<S, Preconditioned, Owner, Neighbour>(flx_eos_gas_t{eos}, cell_state(ctx->pack, cell_1),
                                                   cell_state(ctx->pack, cell_2), n, v_n, eps, gas, A1, A2);
  // Success is reported unconditionally; 0 comes only from the unsupported kernels below.
  return 1;
}

double face_grid_speed(zone_worker_t* ctx, std::uint32_t face, const double n[3])
{
  return flx_mf_face_grid_speed(ctx, face, n);
}

// Returns failure without touching the output blocks, so a caller that ignores the result goes on
// with whatever its arrays held before.
success_t unsupported_moving_preconditioned(const char* routine)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 9, "grid movement", routine);
  return 0;
}

// The kernels spelled roe use the roe_einfeldt speeds; the shorter public name comes from the
// macro argument SPEEDS, not from this constant.
constexpr auto kRoe = hllc_speeds_e::roe_einfeldt;
constexpr auto kDavis = hllc_speeds_e::davis;

}  // namespace

// SPEEDS and SUFFIX only build the name, while S and PRE choose the code, so each use must keep
// the two pairs consistent. For example, (roe, _preconditioned, kRoe, true) yields
// jac_mf_conv_dig_hllc_roe_preconditioned, which calls face_blocks<kRoe, true, true, false>.
#define KAVEX_JAC_HLLC_FIXED(SPEEDS, SUFFIX, S, PRE)                                                             \
  success_t jac_mf_conv_dig_hllc_##SPEEDS##SUFFIX(zone_worker_t* ctx, std::uint32_t c1, std::uint32_t c2,        \
                                                  const double* n, double* A)                                    \
  {                                                                                                              \
    return face_blocks<S, PRE, true, false>(ctx, c1, c2, 0.0, n, A, nullptr);                                    \
  }                                                                                                              \
  success_t jac_mf_conv_odg_hllc_##SPEEDS##SUFFIX(zone_worker_t* ctx, std::uint32_t c1, std::uint32_t c2,        \
                                                  const double* n, double* A)                                    \
  {                                                                                                              \
    return face_blocks<S, PRE, false, true>(ctx, c1, c2, 0.0, n, nullptr, A);                                    \
  }                                                                                                              \
  success_t jac_mf_conv_dig_odg_hllc_##SPEEDS##SUFFIX(zone_worker_t* ctx, std::uint32_t c1, std::uint32_t c2,    \
                                                      const double* n, double* A1, double* A2)                   \
  {                                                                                                              \
    return face_blocks<S, PRE, true, true>(ctx, c1, c2, 0.0, n, A1, A2);                                         \
  }

// The empty second argument is deliberate: it pastes to nothing and gives the plain name
// jac_mf_conv_dig_hllc_roe. Each line defines three kernels: dig, odg and both together.
KAVEX_JAC_HLLC_FIXED(roe, , kRoe, false)
KAVEX_JAC_HLLC_FIXED(davis, , kDavis, false)
KAVEX_JAC_HLLC_FIXED(roe, _preconditioned, kRoe, true)
KAVEX_JAC_HLLC_FIXED(davis, _preconditioned, kDavis, true)
#undef KAVEX_JAC_HLLC_FIXED

#define KAVEX_JAC_HLLC_MOVING(SPEEDS, S)                                                                         \
  success_t jac_mf_conv_dig_hllc_##SPEEDS##_dof(zone_worker_t* ctx, std::uint32_t c1, std::uint32_t c2,          \
                                                std::uint32_t face, const double* n, double* A)                  \
  {                                                                                                              \
    return face_blocks<S, false, true, false>(ctx, c1, c2, face_grid_speed(ctx, face, n), n, A, nullptr);        \
  }                                                                                                              \
  success_t jac_mf_conv_odg_hllc_##SPEEDS##_dof(zone_worker_t* ctx, std::uint32_t c1, std::uint32_t c2,          \
                                                std::uint32_t face, const double* n, double* A)                  \
  {                                                                                                              \
    return face_blocks<S, false, false, true>(ctx, c1, c2, face_grid_speed(ctx, face, n), n, nullptr, A);        \
  }                                                                                                              \
  success_t jac_mf_conv_dig_odg_hllc_##SPEEDS##_dof(zone_worker_t* ctx, std::uint32_t c1, std::uint32_t c2,      \
                                                    std::uint32_t face, const double* n, double* A1, double* A2) \
  {                                                                                                              \
    return face_blocks<S, false, true, true>(ctx, c1, c2, face_grid_speed(ctx, face, n), n, A1, A2);             \
  }                                                                                                              \
  success_t jac_mf_conv_dig_hllc_##SPEEDS##_preconditioned_dof(zone_worker_t*, std::uint32_t, std::uint32_t,     \
                                                               std::uint32_t, const double*, double*)            \
  {                                                                                                              \
    return unsupported_moving_preconditioned("jac_mf_conv_dig_hllc_" #SPEEDS "_preconditioned_dof");             \
  }                                                                                                              \
  success_t jac_mf_conv_odg_hllc_##SPEEDS##_preconditioned_dof(zone_worker_t*, std::uint32_t, std::uint32_t,     \
                                                               std::uint32_t, const double*, double*)            \
  {                                                                                                              \
    return unsupported_moving_preconditioned("jac_mf_conv_odg_hllc_" #SPEEDS "_preconditioned_dof");             \
  }                                                                                                              \
  success_t jac_mf_conv_dig_odg_hllc_##SPEEDS##_preconditioned_dof(zone_worker_t*, std::uint32_t, std::uint32_t, \
                                                                   std::uint32_t, const double*, double*,        \
                                                                   double*)                                      \
  {                                                                                                              \
    return unsupported_moving_preconditioned("jac_mf_conv_dig_odg_hllc_" #SPEEDS "_preconditioned_dof");         \
  }

KAVEX_JAC_HLLC_MOVING(roe, kRoe)
KAVEX_JAC_HLLC_MOVING(davis, kDavis)
#undef KAVEX_JAC_HLLC_MOVING

success_t jac_mf_hllc_check_settings(const char* solve_line, int precondition, double reference_velocity,
                                     int moving_grid)
{
  // Only the value 1 switches the checks on; with any other value the reference velocity and grid
  // movement are not looked at.
  if (precondition != 1) return 1;
  // The negated comparison also rejects NaN, which a test for <= 0.0 would let through. It comes
  // first, so if both settings are wrong the velocity is the one reported.
  if (!(reference_velocity > 0.0))
    return option_error_reason(solve_line, "reference velocity must be positive with preconditioning");
  // Mirrors the _preconditioned_dof kernels, which return 0 on every call; refusing here reports
  // the conflict against the solve line instead of face by face.
  if (moving_grid) return option_error_reason(solve_line, "grid movement not supported with preconditioning");
  return 1;
}

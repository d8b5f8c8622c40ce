/*
 * Advances the temperature and composition of one cell through its chemistry. The integration
 * packs T and the mass fractions into one vector and hands it to CVODES, which calls back through
 * a small adapter into the reactor equations; those take heat capacity and enthalpies from the gas
 * and the production rates from the kinetics. The gas must already have its property functions
 * bound and its species constants set. The SUNDIALS context is shared by successive integrations,
 * while the vector, matrix, solver and integrator memory live for one call.
 */
#include "chemistry/mcg_reactor.h"

#include <cvodes/cvodes.h>
#include <nvector/nvector_serial.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <cmath>
#include <memory>

#include "chemistry/mcg_kinetics.h"

namespace {

constexpr double kFloor = 1e-20;
constexpr double kRelTol = 1e-9;
constexpr double kAbsTol = 1e-15;
constexpr long kMaxSteps = 20000;
constexpr int kRecoverable = 1;

// One SUNDIALS context per rank, made at the first integration.
SUNContext context()
{
  struct owner_t {
    SUNContext ctx = nullptr;
    owner_t() { SUNContext_Create(nullptr, &ctx); }
    ~owner_t() { SUNContext_Free(&ctx); }
  };
  static owner_t owner;
  return owner.ctx;
}

struct reactor_t {
  const mcg_t* gas;
  double p;
};

int rhs(sunrealtype, N_Vector y, N_Vector ydot, void* data)
{
  const auto* r = static_cast<const reactor_t*>(data);
  return mcg_reactor_eval(r->gas, r->p, N_VGetArrayPointer(y), N_VGetArrayPointer(ydot));
}

// CVODES reports through the flag; the caller turns a failure into its own message.
void quiet(int, const char*, const char*, char*, void*) {}

struct vector_deleter_t {
  void operator()(_generic_N_Vector* v) const { N_VDestroy(v); }
};
struct matrix_deleter_t {
  void operator()(_generic_SUNMatrix* m) const { SUNMatDestroy(m); }
};
struct solver_deleter_t {
  void operator()(_generic_SUNLinearSolver* s) const { SUNLinSolFree(s); }
};
struct memory_deleter_t {
  // CVodeFree takes the address of the handle, which the by-value parameter provides.
  void operator()(void* mem) const { CVodeFree(&mem); }
};

}  // namespace

void mcg_kinetics_reactor_rates(const mcg_t* gas, const double* Y, double* wdot, double T, double, double r)
{
  const std::uint32_t ns = gas->ns;
  mcg_scratch_t Yf(ns), rho(ns), Rf(gas->nr), Rb(gas->nr);
  for (std::uint32_t i = 0; i < ns; ++i) {
    // The comparison is written so that a NaN fails it and takes the floor.
    Yf[i] = Y[i] > kFloor ? Y[i] : kFloor;
    rho[i] = Yf[i] * r;
  }
  mcg_kinetics_rates(gas, rho.data(), T, nullptr, Rf.data(), Rb.data(), nullptr, nullptr);
  mcg_kinetics_production(gas, Rf.data(), Rb.data(), wdot);
  double omega = 0.0;
  for (std::uint32_t i = 0; i < ns; ++i) omega += wdot[i];
  // With floored fractions that sum to one, this removes the net mass source: rates 2 and -1 with
  // fractions 0.25 and 0.75 give omega 1 and become 1.75 and -1.75.
  for (std::uint32_t i = 0; i < ns; ++i) wdot[i] -= Yf[i] * omega;
}

int mcg_reactor_eval(const mcg_t* gas, double p, const double* y, double* ydot)
{
  const double T = y[0];
  // A positive return lets CVODES retry with a smaller step; a negative one would end the
  // integration.
  if (!std::isfinite(T) || T <= 0.0) return kRecoverable;
  const std::uint32_t ns = gas->ns;
  const double* Y = y + 1;
  const double r = p / (mcg_gas_constant(gas, Y) * T);
  const double cp = mcg_cp(gas, Y, T);
  mcg_scratch_t h(ns), wdot(ns);
  gas->h(gas, T, h.data());
  mcg_kinetics_reactor_rates(gas, Y, wdot.data(), T, p, r);
  double heat = 0.0;
  for (std::uint32_t i = 0; i < ns; ++i) {
    heat += h[i] * wdot[i];
    ydot[1 + i] = wdot[i] / r;
  }
  ydot[0] = -heat / (r * cp);
  return 0;
}

int cantera_mcg_integrate_ode(const mcg_t* gas, const double* Y_in, double* Y_out, double T, double p, double dt,
                              int* flag, mcg_reactor_stats_t* stats)
{
  const std::uint32_t ns = gas->ns;
  const auto n = static_cast<sunindextype>(ns + 1);
  SUNContext ctx = context();
  reactor_t reactor{gas, p};
  std::unique_ptr<_generic_N_Vector, vector_deleter_t> y(N_VNew_Serial(n, ctx));
  std::unique_ptr<_generic_SUNMatrix, matrix_deleter_t> A(SUNDenseMatrix(n, n, ctx));
  std::unique_ptr<void, memory_deleter_t> mem(CVodeCreate(CV_BDF, ctx));
  *flag = CV_MEM_FAIL;
  // This exit and the one after the linear solver leave the memory failure code in *flag.
  if (!y || !A || !mem) return 0;
  double* state = N_VGetArrayPointer(y.get());
  state[0] = T;
  for (std::uint32_t i = 0; i < ns; ++i) state[1 + i] = Y_in[i];
  std::unique_ptr<_generic_SUNLinearSolver, solver_deleter_t> LS(SUNLinSol_Dense(y.get(), A.get(), ctx));
  if (!LS) return 0;
  void* m = mem.get();
  int f = CVodeInit(m, rhs, 0.0, y.get());
  if (f == CV_SUCCESS) f = CVodeSetErrHandlerFn(m, quiet, nullptr);
  if (f == CV_SUCCESS) f = CVodeSetUserData(m, &reactor);
  if (f == CV_SUCCESS) f = CVodeSStolerances(m, kRelTol, kAbsTol);
  if (f == CV_SUCCESS) f = CVodeSetLinearSolver(m, LS.get(), A.get());
  if (f == CV_SUCCESS) f = CVodeSetMaxNumSteps(m, kMaxSteps);
  sunrealtype t = 0.0;
  if (f == CV_SUCCESS) f = CVode(m, dt, y.get(), &t, CV_NORMAL);
  *flag = f;
  if (f < 0) return 0;
  // On this exit *flag holds a non-negative code although the return is 0, so callers must test
  // the return value.
  for (sunindextype k = 0; k < n; ++k)
    if (!std::isfinite(state[k])) return 0;
  // CVode wrote the solution into y, whose storage state still points to.
  for (std::uint32_t i = 0; i < ns; ++i) Y_out[i] = state[1 + i];
  if (stats) {
    stats->T_end = state[0];
    CVodeGetNumSteps(m, &stats->steps);
    long rhs_evals = 0, jac_rhs = 0;
    CVodeGetNumRhsEvals(m, &rhs_evals);
    // CVODES counts these apart from its own evaluations, so the sum counts none twice.
    CVodeGetNumLinRhsEvals(m, &jac_rhs);
    stats->rhs_evals = rhs_evals + jac_rhs;
  }
  return 1;
}

#pragma once
// The exact solution of the Riemann problem of a perfect gas (Toro,
// "Riemann Solvers and Numerical Methods for Fluid Dynamics", ch. 4): the
// star pressure by Newton's method on the pressure function, then the
// density at x / t. Independent of the solver's fluxes.
#include <cmath>

namespace exact_riemann {

struct state_t {
  double r, u, p;
};

class solution_t {
 public:
  solution_t(state_t left, state_t right, double gamma) : L_(left), R_(right), g_(gamma)
  {
    cL_ = std::sqrt(g_ * L_.p / L_.r);
    cR_ = std::sqrt(g_ * R_.p / R_.r);
    double p = 0.5 * (L_.p + R_.p);
    for (int i = 0; i < 100; ++i) {
      double fl, dl, fr, dr;
      side(L_, cL_, p, &fl, &dl);
      side(R_, cR_, p, &fr, &dr);
      const double next = p - (fl + fr + R_.u - L_.u) / (dl + dr);
      const double change = std::fabs(next - p) / (0.5 * (next + p));
      p = next > 0 ? next : 1e-12 * p;
      if (change < 1e-15) break;
    }
    p_star_ = p;
    double fl, dl, fr, dr;
    side(L_, cL_, p, &fl, &dl);
    side(R_, cR_, p, &fr, &dr);
    u_star_ = 0.5 * (L_.u + R_.u) + 0.5 * (fr - fl);
  }

  double p_star() const { return p_star_; }
  double u_star() const { return u_star_; }
  // Density left of the contact (behind the rarefaction) and right of it
  // (behind the shock), for the shock tube with a right-running shock.
  double r_star_left() const { return L_.r * std::pow(p_star_ / L_.p, 1.0 / g_); }
  double r_star_right() const
  {
    const double q = p_star_ / R_.p, k = (g_ - 1.0) / (g_ + 1.0);
    return R_.r * (q + k) / (k * q + 1.0);
  }
  double shock_speed() const
  {
    return R_.u + cR_ * std::sqrt((g_ + 1.0) / (2.0 * g_) * p_star_ / R_.p + (g_ - 1.0) / (2.0 * g_));
  }

  // Density at s = (x - x0) / t, for a left rarefaction and a right shock.
  double density(double s) const
  {
    const double head = L_.u - cL_;
    const double c_star = cL_ * std::pow(p_star_ / L_.p, (g_ - 1.0) / (2.0 * g_));
    const double tail = u_star_ - c_star;
    if (s <= head) return L_.r;
    if (s < tail) {
      const double c = 2.0 / (g_ + 1.0) * (cL_ + 0.5 * (g_ - 1.0) * (L_.u - s));
      return L_.r * std::pow(c / cL_, 2.0 / (g_ - 1.0));
    }
    if (s < u_star_) return r_star_left();
    if (s < shock_speed()) return r_star_right();
    return R_.r;
  }

 private:
  void side(const state_t& k, double c, double p, double* f, double* df) const
  {
    if (p > k.p) {
      const double A = 2.0 / ((g_ + 1.0) * k.r), B = (g_ - 1.0) / (g_ + 1.0) * k.p;
      const double s = std::sqrt(A / (p + B));
      *f = (p - k.p) * s;
      *df = s * (1.0 - 0.5 * (p - k.p) / (B + p));
    } else {
      const double e = (g_ - 1.0) / (2.0 * g_);
      *f = 2.0 * c / (g_ - 1.0) * (std::pow(p / k.p, e) - 1.0);
      *df = 1.0 / (k.r * c) * std::pow(p / k.p, -(g_ + 1.0) / (2.0 * g_));
    }
  }

  state_t L_, R_;
  double g_, cL_, cR_, p_star_ = 0, u_star_ = 0;
};

}  // namespace exact_riemann

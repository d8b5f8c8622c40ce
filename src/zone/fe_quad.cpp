// The bilinear quadrilateral of a wall face: its shape functions, the nearest
// point of the face to a given point, the in-plane interpolation weights of a
// point, and the rotations that bring a face into a plane of constant z.
#include <algorithm>
#include <cmath>

#include "zone/fe.h"

double fe_quad_shape(std::uint16_t k, double r, double s)
{
  return (1 + r * fe_hexa_nodes[0][k]) * (1 + s * fe_hexa_nodes[1][k]) / 4;
}

void fe_quad_shape_deriv(std::uint16_t k, double out[2], double r, double s)
{
  out[0] = fe_hexa_nodes[0][k] * (1 + s * fe_hexa_nodes[1][k]) / 4;
  out[1] = fe_hexa_nodes[1][k] * (1 + r * fe_hexa_nodes[0][k]) / 4;
}

void fe_quad_shape_hessian(std::uint16_t k, double out[4])
{
  const double h = fe_hexa_nodes[0][k] * fe_hexa_nodes[1][k] / 4;
  out[0] = 0;
  out[1] = h;
  out[2] = h;
  out[3] = 0;
}

namespace {

double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Surface point and its first derivatives at (r, s).
void quad_point(const double x[12], double r, double s, double p[3], double pr[3], double ps[3])
{
  for (int c = 0; c < 3; ++c) p[c] = pr[c] = ps[c] = 0;
  for (std::uint16_t k = 0; k < 4; ++k) {
    const double n = fe_quad_shape(k, r, s);
    double d[2];
    fe_quad_shape_deriv(k, d, r, s);
    for (int c = 0; c < 3; ++c) {
      p[c] += n * x[3 * k + c];
      pr[c] += d[0] * x[3 * k + c];
      ps[c] += d[1] * x[3 * k + c];
    }
  }
}

double squared_distance(const double x[12], double r, double s, const double p[3])
{
  double q[3], qr[3], qs[3];
  quad_point(x, r, s, q, qr, qs);
  const double d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  return dot3(d, d);
}

double segment_squared_distance(const double p[3], const double a[3], const double b[3])
{
  const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  const double len2 = dot3(ab, ab);
  const double t = len2 > 0 ? std::clamp(dot3(ap, ab) / len2, 0.0, 1.0) : 0.0;
  const double d[3] = {ap[0] - t * ab[0], ap[1] - t * ab[1], ap[2] - t * ab[2]};
  return dot3(d, d);
}

}  // namespace

// Newton's method with the exact Hessian converges to whichever stationary
// point of the squared distance is nearest, saddles and maxima included, and a
// warped face has several. Each pass therefore takes the Newton step only
// where the Hessian is positive definite (else a scaled steepest-descent step),
// keeps (r, s) on the face and halves the step until the distance decreases.
double fe_quad_closest_point(const double p[3], const double x[12])
{
  double xrs[3] = {};
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 3; ++c) xrs[c] += x[3 * k + c] * fe_hexa_nodes[0][k] * fe_hexa_nodes[1][k] / 4;
  double r = 0, s = 0;
  double f = squared_distance(x, r, s, p);
  for (int pass = 0; pass < 50; ++pass) {
    double q[3], qr[3], qs[3];
    quad_point(x, r, s, q, qr, qs);
    const double d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const double fr = -2 * dot3(qr, d), fs = -2 * dot3(qs, d);  // minus the gradient
    const double hrr = 2 * dot3(qr, qr), hss = 2 * dot3(qs, qs), hrs = 2 * (dot3(qr, qs) + dot3(xrs, d));
    const double det = hrr * hss - hrs * hrs;
    double dr, ds;
    if (hrr > 0 && det > 1e-14 * hrr * hss) {
      dr = (hss * fr - hrs * fs) / det;
      ds = (hrr * fs - hrs * fr) / det;
    } else {
      const double scale = hrr + hss > 0 ? hrr + hss : 1.0;
      dr = fr / scale;
      ds = fs / scale;
    }
    double t = 1, rn = r, sn = s, fn = f;
    int improved = 0;
    for (int half = 0; half < 40 && !improved; ++half, t /= 2) {
      rn = std::clamp(r + t * dr, -1.0, 1.0);
      sn = std::clamp(s + t * ds, -1.0, 1.0);
      fn = squared_distance(x, rn, sn, p);
      improved = fn < f;
    }
    if (!improved || !std::isfinite(fn)) break;
    const double moved = std::fabs(rn - r) + std::fabs(sn - s);
    r = rn, s = sn, f = fn;
    if (moved <= 1e-13) break;
  }
  // The edges are straight segments, so their nearest points are exact; they
  // also cover a descent that stalled against a bound.
  double best = f;
  for (int k = 0; k < 4; ++k) best = std::min(best, segment_squared_distance(p, &x[3 * k], &x[3 * ((k + 1) % 4)]));
  return best;
}

void fe_quad_point_weights(const double p[3], const double x[12], double w[4])
{
  double xr[12], pr[3];
  fe_quad_rotate_to_z(x, xr, p, pr);
  double xi = 0, eta = 0;
  for (int pass = 0; pass < 10; ++pass) {
    double f[2] = {pr[0], pr[1]};
    double j[2][2] = {};
    for (std::uint16_t k = 0; k < 4; ++k) {
      const double n = fe_quad_shape(k, xi, eta);
      double d[2];
      fe_quad_shape_deriv(k, d, xi, eta);
      for (int c = 0; c < 2; ++c) {
        f[c] -= n * xr[3 * k + c];
        j[c][0] += xr[3 * k + c] * d[0];
        j[c][1] += xr[3 * k + c] * d[1];
      }
    }
    const double det = j[0][0] * j[1][1] - j[0][1] * j[1][0];
    xi += (j[1][1] * f[0] - j[0][1] * f[1]) / det;
    eta += (j[0][0] * f[1] - j[1][0] * f[0]) / det;
    if ((f[0] * f[0] + f[1] * f[1]) / 2 <= 1e-4) break;
  }
  for (std::uint16_t k = 0; k < 4; ++k) w[k] = fe_quad_shape(k, xi, eta);
}

void fe_rotation_axis_angle(const double k[3], double r[9], double c)
{
  const double s = std::sqrt(1 - c * c), v = 1 - c;
  r[0] = k[0] * k[0] * v + c;
  r[1] = k[0] * k[1] * v - k[2] * s;
  r[2] = k[0] * k[2] * v + k[1] * s;
  r[3] = k[0] * k[1] * v + k[2] * s;
  r[4] = k[1] * k[1] * v + c;
  r[5] = k[1] * k[2] * v - k[0] * s;
  r[6] = k[0] * k[2] * v - k[1] * s;
  r[7] = k[1] * k[2] * v + k[0] * s;
  r[8] = k[2] * k[2] * v + c;
}

void fe_rotate_point(double p[3], const double r[9])
{
  const double x = p[0], y = p[1], z = p[2];
  for (int i = 0; i < 3; ++i) p[i] = r[3 * i] * x + r[3 * i + 1] * y + r[3 * i + 2] * z;
}

void fe_quad_rotate_to_z(const double x[12], double xr[12], const double p[3], double pr[3])
{
  const double a[3] = {x[3] - x[0], x[4] - x[1], x[5] - x[2]};
  const double b[3] = {x[6] - x[0], x[7] - x[1], x[8] - x[2]};
  double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const double len = std::sqrt(dot3(n, n));
  for (double& v : n) v /= len;
  const double c = n[2];
  double r[9];
  if (1 + c > 1e-12) {
    const double h = 1 / (1 + c);
    const double m[9] = {c + n[1] * n[1] * h, -n[0] * n[1] * h, -n[0], -n[0] * n[1] * h, c + n[0] * n[0] * h,
                         -n[1], n[0], n[1], c};
    std::copy(m, m + 9, r);
  } else {
    // A face turned to -z: the half turn about x brings it to +z.
    const double m[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    std::copy(m, m + 9, r);
  }
  std::copy(p, p + 3, pr);
  fe_rotate_point(pr, r);
  for (int k = 0; k < 4; ++k) {
    std::copy(x + 3 * k, x + 3 * k + 3, xr + 3 * k);
    fe_rotate_point(xr + 3 * k, r);
  }
}

#include "zone/movement_nodes.h"

void movement_backup_points(std::size_t n, const double* xyz, std::size_t stride, double* bx, double* by,
                            double* bz)
{
  for (std::size_t i = 0; i < n; ++i) {
    const double* p = xyz + stride * i;
    bx[i] = p[0];
    by[i] = p[1];
    bz[i] = p[2];
  }
}

void movement_place_points(const movement_t* movement, std::size_t n, const double* bx, const double* by,
                           const double* bz, double* xyz, std::size_t stride)
{
  for (std::size_t i = 0; i < n; ++i) {
    const double b[3] = {bx[i], by[i], bz[i]};
    movement_place_point(movement, 0, b, xyz + stride * i);
  }
}

void fe_grid_zero(std::size_t n, double* const inc[3])
{
  for (int a = 0; a < 3; ++a)
    for (std::size_t i = 0; i < n; ++i) inc[a][i] = 0.0;
}

void fe_grid_load(std::size_t n, double* xyz, std::size_t stride, double* const inc[3], double* const acc[3])
{
  for (std::size_t i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a) {
      xyz[stride * i + a] += inc[a][i];
      acc[a][i] += inc[a][i];
    }
}

void fe_grid_update(std::size_t n, double* xyz, std::size_t stride, double* const inc[3], double* const acc[3])
{
  for (std::size_t i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a) {
      xyz[stride * i + a] += inc[a][i];
      acc[a][i] += inc[a][i];
      inc[a][i] = acc[a][i];
    }
}

void fe_grid_apply_masks(std::size_t n, const double* const mask[3], double* const inc[3])
{
  for (int a = 0; a < 3; ++a)
    for (std::size_t i = 0; i < n; ++i)
      if (mask[a][i] == 1.0) inc[a][i] = 0.0;
}

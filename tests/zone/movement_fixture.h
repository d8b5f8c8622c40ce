/*
 * Sets up a zeroed motion record with its two law arrays, to which zeroed laws of a given kind and
 * time span are then appended.
 */
#pragma once
// Small builders of motion records for the tests.
#include <cstring>

#include "grid/movement.h"

inline void fresh_movement(movement_t* m, int moving = 1)
{
  std::memset(m, 0, sizeof(*m));
  global_array_setup(&m->laws, sizeof(movement_law_t), 1);
  global_array_setup(&m->inits, sizeof(movement_law_t), 1);
  m->ismovement = moving;
  // The zero fill leaves quaternions of zero length, which describe no rotation; this makes each
  // one unit.
  for (auto& s : m->states) s.quaternion[3] = 1.0;
}

inline movement_law_t* add_record(global_array_t* a, int kind, double t0, double t1)
{
  auto* r = static_cast<movement_law_t*>(global_array_grow(a));
  std::memset(r, 0, sizeof(*r));
  r->kind = kind;
  r->t0 = t0;
  r->t1 = t1;
  return r;
}

#pragma once
// What the property tables need of the multi-component gas: the mixture of
// the input, its chemical equilibrium and the properties of an equilibrium
// state ("-pT.chemistry" creation), and the rebuild of the mixture from the
// composition stored with tables made from it ("read.kavex").
//
// The gas properties do not depend on the mixture module, which is built on
// top of them: the mixture installs this operation table once it can answer
// (hype_mixture_install). Until then no operation table is installed, and the
// requests that need a mixture are refused at set-up.
#include <cstdint>

// An equilibrium state: what the mixture computes into it, and the caller's
// array of one mass fraction per species.
struct hype_state_t {
  double r;
  double p;
  double T;
  double e;
  double cp;
  double mu;
  double ka;
  double c;
  double dTdr;
  double dTdepsilon;
  double dpdr;
  double dpdepsilon;
  double* Y;
  // The mixture's own working values of the state (molar mass, gas
  // constant, cv), kept between the calls of one node.
  double M;
  double R;
  double cv;
};

struct hype_mixture_ops_t {
  // 1 when the input built a mixture (mcg_get(0) exists).
  int (*present)();
  std::uint32_t (*species_count)();
  const char* (*species_name)(std::uint32_t i);
  // The composition text the mixture was built from.
  const char* (*composition)();
  // The equilibrium composition at (p, T) into Y, with p and T stored; 1 or 0.
  int (*equilibrium_pT)(hype_state_t* state, double p, double T);
  // The equilibrium state at density r and internal energy e, starting from
  // the temperature already in the state; 1 or 0.
  int (*equilibrium_re)(hype_state_t* state, double r, double e);
  // Computes the property of a table kind (hype_table_kind, 0 .. 11) of the
  // equilibrium state into it: kind 3 r, 4 e, 2 cp, 0 mu, 1 ka, 5 p, 6 nothing
  // (T is there), 7 c, 8 dp/dr with dT/dr, 9 dp/depsilon with dT/depsilon,
  // 10 and 11 nothing (set by 8 and 9). 1 or 0.
  int (*evaluate)(hype_state_t* state, int kind);
  // Removes every mixture and species and builds the one mixture "mcg_fluid"
  // with the table folder as key from a composition text of `pairs` name and
  // value pairs; 1 or 0 after its own message.
  int (*rebuild)(const char* key, const char* composition, std::uint32_t pairs);
};

void hype_mixture_install(const hype_mixture_ops_t* ops);
// The installed operations, or null.
const hype_mixture_ops_t* hype_mixture_ops();

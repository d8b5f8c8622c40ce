#pragma once
// Fresh mixture registries for every test, the shipped databases through
// VONTAR_DATA, and mixtures built by the set-up the input layer runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "core/unique.h"
#include "support/mcg_mixture.h"

namespace kavex_test {

inline const char* data_dir() { return KAVEX_SOURCE_DIR "/data"; }

class MixtureTest : public testing::Test {
 protected:
  ~MixtureTest() override
  {
    for (const std::string& name : written_) std::remove(name.c_str());
  }

  void SetUp() override
  {
    setenv("VONTAR_DATA", data_dir(), 1);
    unique_init();
    mcg_init();
    mcg_specie_init();
    mcg_set_switches(mcg_switches_t{0, 1, nullptr});
  }
  void TearDown() override
  {
    mcg_dealloc();
    mcg_specie_dealloc();
    unique_free();
    mcg_set_switches(mcg_switches_t{});
  }

  // A mixture of the shipped databases from "name=value, " pairs.
  // Ions have no transport data: their mixtures are built for an inviscid
  // system.
  mcg_t* make(const std::string& composition, int molar = 0, int viscous = 1)
  {
    mcg_set_switches(mcg_switches_t{0, viscous, nullptr});
    return frozen_mixture(composition.c_str(), molar);
  }

  // Mass fractions of the set-up composition.
  static std::vector<double> Y0(const mcg_t* gas) { return setup_mass_fractions(gas); }

  // A file of the given name (relative to the test's working folder), removed
  // when the test ends.
  std::string write(const std::string& name, const std::string& text)
  {
    std::ofstream(name) << text;
    written_.push_back(name);
    return name;
  }

 private:
  std::vector<std::string> written_;
};

// Air of the shipped five species: 0.767 N2 and 0.233 O2 by mass.
inline const char* kAir5 = "N2=0.767, O2=0.233, NO=0, N=0, O=0, ";

}  // namespace kavex_test

#pragma once
// Fresh registries for every test, released afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/unique.h"
#include "gas/eos.h"
#include "gas/molecular.h"

class GasRegistries : public testing::Test {
 protected:
  void SetUp() override
  {
    unique_init();
    molecular_init();
    eos_init();
  }
  void TearDown() override
  {
    eos_dealloc();
    molecular_dealloc();
    unique_free();
  }
};

// Everything a printer wrote into a temporary stream.
template <typename F>
std::string printed(F print)
{
  std::FILE* f = std::tmpfile();
  print(f);
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

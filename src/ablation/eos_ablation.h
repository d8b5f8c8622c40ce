#pragma once
// The ablation gas: a perfect gas whose line in the "EOS" start-up table is
// its own.
#include <cstdio>

struct eos_t;

int eos_ablation_print(eos_t* eos, std::FILE* stream);

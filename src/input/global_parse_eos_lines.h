#pragma once
// The "--equation.of.state" pass: every line declares a named equation of
// state, bound to a molecular transport model, and is parsed by the parser
// of its type.

#include <vector>

// Runner form: the argument is not used. 1 on success, 0 after a reported error.
int global_parse_eos_lines(void* unused);

// The "-type" words the pass reads, in the order it compares them.
std::vector<const char*> global_eos_type_keywords();

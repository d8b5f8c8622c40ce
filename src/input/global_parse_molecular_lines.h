#pragma once
// The "--molecular" pass: every line declares a named molecular transport
// model, parsed by the parser of its type.

// Runner form: the argument is not used. 1 on success, 0 after a reported error.
int global_parse_molecular_lines(void* unused);

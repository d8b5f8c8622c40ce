#pragma once
// "--lib": user plug-in libraries, loaded before any other option is parsed.

// The option pass: every "--lib" line loads its library (on every rank) and
// is removed. 1, or 0 after a reported error, with the failing line left in
// the list.
int global_parse_lib_lines(void* unused);

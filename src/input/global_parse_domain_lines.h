#pragma once
// The "--domain" lines: named boxes of space, each linked to an initial state.

int global_parse_domain_line(const char* line);
// Every "--domain" line; a parsed line is removed, the first failing one
// stops the pass with 0.
int global_parse_domain_lines(void* unused);

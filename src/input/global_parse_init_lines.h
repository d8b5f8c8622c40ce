#pragma once
// The "--init" lines: named initial states that "--domain" boxes apply.

int global_parse_init_line(const char* line);
// Every "--init" line; a parsed line is removed, the first failing one stops
// the pass with 0.
int global_parse_init_lines(void* unused);

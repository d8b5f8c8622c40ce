#pragma once
// "--multi.component.gas": the one gas mixture of a multi-component run. The
// pass reads the line's sub-options, checks them and runs the mixture set-up
// (chemistry/mcg.h) with the switches of the declared systems.
//
// Refused at set-up, with a message on every rank: a second mixture line, a
// second "-composition" block, a species named twice, more than 100 species
// (message 67), "-trns none" with a viscous system, and every Cantera option
// ("this build has no Cantera").

// The pass over the input lines; 1, or 0 after the message.
int global_parse_mcg_lines(void* unused);
// One "--multi.component.gas" line with its whole set-up.
int global_parse_mcg(const char* line);

#pragma once
// The help texts: "--h" prints the help of the option language, and
// "--vessa.help" the lists of quantities that monitor logs and plots can hold.
// Sections owned by other subsystems are completed by their own help
// printers, called in a fixed order.
#include <cstdio>

// Prints the help on the master rank; returns 1.
int global_print_help(std::FILE* stream);

// Prints the quantity lists; returns 1.
int global_print_quantity_lists(std::FILE* stream);

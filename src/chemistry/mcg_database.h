#pragma once
// Readers of the species databases into the records of the one mixture.
//
// Thermodynamics: NASA 9-coefficient format (NASA TP-2002-211556), read in
// its fixed columns: a species line beginning with a letter whose first 17
// characters are the name; then the range count (1 to 3) from column 1, the
// formula pairs from column 11, molar mass [kg/kmol] and heat of formation
// [J/mol] from column 53; per range the limits (first 22 characters) with
// H(298.15) - H(0) [J/mol] from column 66, a1..a5, then a6, a7, a blank field
// of 16 characters and b1, b2. "D" exponents read as "E".
//
// Transport: CEA format (NASA TM-4647): a species line (first character not
// a blank), then lines " V" (viscosity) and " C" (conductivity) with T_lo,
// T_hi and A, B, C, D of ln(phi) = A ln T + B/T + C/T^2 + D, 1 to 3 of each.
//
// Without a path the readers open $VONTAR_DATA/hype/thermo.inp and
// $VONTAR_DATA/hype/transport.dat. The first block of a species counts;
// later ones are passed over. Malformed blocks are message 18 with the text
// of the field and the 1-based line: a field that does not read, a line of
// coefficients with fewer numbers than it holds or with more than blanks
// after them (a line or a number cut short), a block the file ends inside,
// a range that does not rise, or one that does not start where the range
// before it (of its kind) ends. The _internal readers read the same files as
// embedded at build time.
#include "chemistry/mcg.h"

int mcg_read_NASA_therm(mcg_t* gas);
int mcg_read_NASA_therm_internal(mcg_t* gas);
int mcg_read_transport(mcg_t* gas);
int mcg_read_transport_internal(mcg_t* gas);

// Message 4 naming the first species not found in the database `word`
// ("thermal" or "transport"); 1 when every species was found.
int mcg_all_found(const mcg_t* gas, const std::vector<char>& found, const char* word);

// The shipped databases, as embedded at build time.
const char* mcg_internal_thermo_text();
const char* mcg_internal_transport_text();

#pragma once
// Text macros of the option language: "--def key value" lines define them,
// and every "$key" or "${key}" in the option lines is replaced by the value.

// Rounds of replacement per line: a value may refer to further macros, and a
// line that still changes after this many rounds refers to itself.
inline constexpr int MACRO_DEPTH = 32;
// A line may not grow beyond this length through its macros.
inline constexpr long MACRO_LINE_LENGTH = 1L << 20;

// Collects the "--def" lines into g_macro_names and g_macro_values; the last
// definition of a key wins. Returns 1, or 0 after message 3.
int global_parse_def_lines(void* unused);

// Replaces the macro references of every line of g_lines. Returns 1, or 0
// after message 3 for a line whose macros do not come to an end, or message 5
// for a reference ("$key", "${key}") to a key that no "--def" line defines.
int global_expand_macros(void* unused);

// The value of a macro, or null when the key is not defined.
const char* global_macro_value(const char* key);

#pragma once
// Unstructured-system services the spine and the option passes call before
// the system modules are built.

// The "--cnv2cnv" converter (the whole option line). Until the cell-numbering
// conversion is built it reports that it is not available and fails.
int cnv2cnv(const char* line);

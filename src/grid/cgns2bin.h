#pragma once
// CGNS grids (unstructured zones: tetrahedra, pyramids, prisms and
// hexahedra as cells, triangles and quadrilaterals as boundary faces, the
// boundary conditions given by element ranges at face centres) converted
// into the binary grid files of an output prefix. Sections of points and
// bars are passed over; a boundary element takes the patch of the boundary
// condition of its own zone whose range holds its element number.

// The converter of CGNS clusters: base 1, zone 1 of the file unless a base
// or a zone other than "1" is named, in which case the whole selection goes
// through cgns2bin_convert. Returns 1 when every output file was written.
int cgns2bin_convert_block_zone(const char* input, const char* output, const char* base, const char* zone);

// Every zone of every base, or those whose base and zone names match the
// given ones (null: any), numbered one after another into one grid; a
// selection that matches no zone fails.
int cgns2bin_convert(const char* input, const char* output, const char* base, const char* zone);

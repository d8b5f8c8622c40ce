#pragma once
// The one place that calls METIS's graph partitioners: METIS options in the
// input language's word form ("-ptype rb", "-ufactor 30" ...) read from a
// command text after its first four words, then k-way or recursive bisection.
#include <metis.h>

#include <cstddef>
#include <cstdio>

// Returns -1 when the options text is wrong (reason in errbuf), otherwise
// METIS's own status (METIS_OK 1, METIS_ERROR_INPUT -2, METIS_ERROR_MEMORY -3,
// METIS_ERROR -4; "metis err" in errbuf for the last three).
int metis_partition_graph(idx_t* nvtxs, idx_t* ncon, idx_t* xadj, idx_t* adjncy, idx_t* vwgt, idx_t* vsize,
                          idx_t* adjwgt, idx_t* nparts, real_t* tpwgts, real_t* ubvec, const char* text,
                          idx_t* objval, idx_t* part, std::size_t errsize, char* errbuf);

// Options as parsed from a text (no METIS call): the filled option array and
// whether recursive bisection was asked for. Returns -1 with errbuf, else 1.
int metis_parse_options(const char* text, idx_t options[METIS_NOPTIONS], int* recursive, std::size_t errsize,
                        char* errbuf);

// The help section "Metis Options".
void metis_help(std::FILE* stream);

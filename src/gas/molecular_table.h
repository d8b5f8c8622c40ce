#pragma once
// Tabulated molecular transport ("molecular.table"): viscosity and thermal
// conductivity are bilinear lookups in the "mu.pT" and "ka.pT" tables at
// pressure and temperature. The input layer creates it, as "~%s.air@table",
// for a viscous run on an "eos.table" gas without a named model; both tables
// must exist then.
#include <cstdint>
#include <cstdio>

#include "gas/molecular.h"

int molecular_table_parse(std::uint32_t id, const char* name, const char* line);
double molecular_table_mu(const eos_t* eos, const molecular_t* m, double r, double p, double T);
double molecular_table_ka(const eos_t* eos, const molecular_t* m, double r, double p, double T, double mu);
double molecular_table_mu_pT(const eos_t* eos, const molecular_t* m, double p, double T);
double molecular_table_ka_pT(const eos_t* eos, const molecular_t* m, double p, double T);
int molecular_table_print(const molecular_t* m, std::FILE* stream);
// Points the model at the "mu.pT" and "ka.pT" tables of the registry.
void molecular_table_bind(molecular_t* m);
// "%s/%s#%s~%s" of (a, b, d, c), or "%s/%s" of (a, b) without d; null when
// memory runs out.
char* molecular_table_path(const char* a, const char* b, const char* c, const char* d);

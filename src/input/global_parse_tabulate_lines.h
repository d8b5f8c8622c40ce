#pragma once
// The "--tabulate" pass: each line creates property tables, reads them back
// from the files of an earlier creation ("read.kavex") or reads another
// engine's tables ("read.outer").
//
//   --tabulate -type create -key $folder -distribution tanh -pT.chemistry
//              < -name p -n 400 -min 1e3 -max 1e6 > < -name T -n 300 -min 300 -max 6000 >
//
// A creation with a folder writes every table and ends the run with success
// once they are on disk. "-pT.all" tables are made from the equation of
// state named by "-name", when the equation-of-state pass has declared it.
int global_parse_tabulate_lines(void* unused);

#pragma once
// Point-cloud output: every face between two real cells is scored once over
// all ranks by how much the gradient of the criterion changes across it,
//   sensor = k |d|^p |(g_nb - g_c) . d|,  d = x_nb - x_c,
// with Green-Gauss cell gradients g; the faces above a threshold become
// points (the face's cell-centre midpoint, spacing |d| times the object's
// spacing, its decay). With a share to select, the threshold is bisected
// until that share of the scored faces lies above it; a threshold of 0
// (every sensor 0) selects nothing. The master writes the PCD file (version
// 0.7, ASCII, fields x y z spacing decay) from the points gathered over MPI.
#include <cstdint>
#include <vector>

#include "output/pcd.h"

struct zone_t;

// A criterion's value in a cell of a zone (own, halo or ghost). The models
// register the criteria they provide.
using pcd_criterion_f = double (*)(const zone_t* zone, std::uint32_t cell);
void pcd_set_criterion(int criterion, pcd_criterion_f value);

// 1 when every point cloud's criterion is provided; else 0 after message 5
// naming the object and its criterion. For the set-up, before the run.
int pcd_check_criteria();

// Collective: the face sensors of every unstructured zone of this rank, in
// zone order; -1 for a face that is not scored here.
std::vector<std::vector<double>> pcd_sensors(const pcd_t& pcd, pcd_criterion_f criterion);

// Collective: the threshold selecting `fraction` of the weighted sensors
// over all ranks (sensors < 0 do not count); 0 when all are 0.
double pcd_threshold(const std::vector<std::vector<double>>& sensors, double fraction);

// Collective: writes every point cloud's file. The agreed flag.
int pcd_output();

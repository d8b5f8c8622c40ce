#pragma once
// The grid movement, "ablation.grid.movement": each physical step the nodes
// on the boundary take an imposed displacement, the others follow by a
// pseudo-elastic solve (small-strain linear elasticity of a fixed
// pseudo-material, ablation/ablation_element.h; one PETSc system of three
// rows per node), and at the step's end the nodes move and the geometry
// and element values are recomputed.
//
// - In a solid (the finite-element ranks) the displacement follows the
//   receding surface: every node of a receding wall face (a "-conv" wall
//   with recession) moves by -r dt along the face's outward normal, r the
//   face's recession rate, a node of several such faces by their mean; the
//   nodes of other walls stay, symmetry faces slide along their plane (a
//   penalty on the normal displacement), "2d" faces hold the components
//   their "-node_x", "-node_y", "-node_z" name.
// - In a flow (the finite-volume ranks, inside the flow loop) the walls
//   that give "-node_x", "-node_y" or "-node_z" f take the displacement f y
//   in that component (y the node's coordinate), and the axes a
//   two-dimensional case does not span are held.
//
// The energy equation of the solid reads the node grid velocity: the last
// step's displacement over the step. A step's movement solve runs while its
// switch is on (the finite-element run turns it on once the other systems
// have converged, or for the last two iterations of a step).
//
// Its words: the common options of the solid's systems but "-table" and
// "-plot", and "-reset": beside a flow, a restart starts the movement anew
// from the grid as its files place it (without it a restart places the
// grid where the save left it, from the save's grid set).
#include <cstdio>
#include <string>
#include <vector>

#include "core/kernel_forms.h"
#include "core/system_list.h"

int sys_uns_ablation_grid_movement_ctor(system_t* system, const char* line, const std::vector<std::string>& args);
void sys_uns_ablation_grid_movement_install_boundary(system_t* system);
void sys_uns_ablation_grid_movement_install_march(system_t* system);
void ablation_grid_movement_reset();
// The help of the system: what moves its nodes.
int sys_uns_ablation_grid_movement_help(std::FILE* stream);
int ablation_grid_movement_declared();

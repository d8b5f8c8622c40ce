#pragma once
// The rigid-body motion sub-options ("-dof.") of a "--uns" line: prescribed
// rate, velocity and acceleration laws (constant, cosine or tabulated, inline
// or from a file), initial values, the centre of gravity and the origin of
// motion, and "-dof.reset" (a restart starts the motion anew from the laws at
// the restart's time instead of continuing the saved motion history). The cluster-line parser hands every "-dof." word to
// global_parse_dof_option, completes the description once the line is read
// and checks a moving cluster against the solve settings once it is added.
#include <cstddef>
#include <string>
#include <vector>

#include "grid/movement.h"

// The motion description of one line and its line-local geometry.
struct dof_line_t {
  movement_t movement;
  double origin[3];
  double cg[3];
};

void global_dof_line_init(dof_line_t* dof);
void global_dof_line_free(dof_line_t* dof);

// 1 when the word is one of the twelve motion options or "-dof.reset" (whole
// words only).
int global_dof_is_option(const char* word);
// 1 when any word after the first of the line is one of the twelve motion
// options ("-dof.reset" alone moves nothing).
int global_dof_line_has_motion(const char* line);
// The early scan of the "--uns" lines: the moving-grid setting is on when any
// cluster line carries a motion option. Returns 1.
int global_scan_dof_motion(void* unused);

// Parses the option words[*pos] and its values; on success *pos is the index
// of the next unread word. On failure the error is reported (message 4 with
// the line, 5 for a word that is not a number, 14 or 16 for a table file) and
// the result is 0.
int global_parse_dof_option(const char* line, const std::vector<std::string>& words, std::size_t* pos,
                            dof_line_t* dof);

// Completion before the cluster is added: open-ended records end with the
// run ((steps + 1) * dt), every record gets the line's origin and centre of
// gravity, and the first state its attitude and attitude rate.
void global_dof_complete(dof_line_t* dof, long steps, double dt);

// Checks of a moving cluster against the solve settings; 0 after message 4.
int global_dof_check_moving(const char* line, int dual_time, int convection_jacobian, int precondition,
                            int wall_distance_selected);

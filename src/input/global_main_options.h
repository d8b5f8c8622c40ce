#pragma once
// The main options of the option language, the check that every option line
// opens with one of them, and the run modes and run flags.
#include <cstdio>

// Main-option keywords. Parsers, the check and the help compare with and print
// these constants, so the help always shows the words the parsers accept.
inline constexpr char g_kw_f[] = "--f";
inline constexpr char g_kw_h[] = "--h";
inline constexpr char g_kw_new[] = "--new";
inline constexpr char g_kw_n[] = "--n";
inline constexpr char g_kw_vessa_help[] = "--vessa.help";
inline constexpr char g_kw_parallel[] = "--parallel";
inline constexpr char g_kw_petsc[] = "--petsc";
inline constexpr char g_kw_equation_of_state[] = "--equation.of.state";
inline constexpr char g_kw_molecular[] = "--molecular";
inline constexpr char g_kw_tabulate[] = "--tabulate";
inline constexpr char g_kw_multi_component_gas[] = "--multi.component.gas";
inline constexpr char g_kw_log[] = "--log";
inline constexpr char g_kw_table[] = "--table";
inline constexpr char g_kw_plot[] = "--plot";
inline constexpr char g_kw_pcd[] = "--pcd";
inline constexpr char g_kw_bc[] = "--bc";
inline constexpr char g_kw_var[] = "--var";
inline constexpr char g_kw_vertex[] = "--vertex";
inline constexpr char g_kw_domain[] = "--domain";
inline constexpr char g_kw_init[] = "--init";
inline constexpr char g_kw_lib[] = "--lib";
inline constexpr char g_kw_solve[] = "--solve";
inline constexpr char g_kw_system[] = "--system";
inline constexpr char g_kw_dry_run[] = "--dry.run";
inline constexpr char g_kw_no_restart_save[] = "--no.restart.save";
inline constexpr char g_kw_post[] = "--post";
inline constexpr char g_kw_def[] = "--def";
inline constexpr char g_kw_material[] = "--material";
inline constexpr char g_kw_uns[] = "--uns";
inline constexpr char g_kw_str[] = "--str";
inline constexpr char g_kw_uni[] = "--uni";
inline constexpr char g_kw_cnv2cnv[] = "--cnv2cnv";
inline constexpr char g_kw_cgns2metis[] = "--cgns2metis";
inline constexpr char g_kw_star2metis[] = "--star2metis";
inline constexpr char g_kw_star2split[] = "--star2split";

// 1 when every line of g_lines opens with an accepted main option; otherwise
// message 3 names the first line that does not, and the result is 0. A line
// that gives a sub-option twice with different values is warned about
// (input/global_repeated_words.h).
int global_check_main_options(void* unused);

// Sets the run flags and removes their lines. The first mode line found
// (help, listing, change history, converter) runs its mode on this rank and
// ends the run: the result is then 0, with g_run.finished_early set when the
// mode did its whole job. Returns 1 when no mode was asked for.
int global_parse_commands_lines(void* unused);

// The input listing of "--n": every main option opens a paragraph, every
// sub-option an indented line.
int global_print_input_listing(std::FILE* stream);

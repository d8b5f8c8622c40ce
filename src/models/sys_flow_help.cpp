/*
 * Prints the option help and the plot item list of the flow systems from constant tables. One
 * routine writes the long help, with related items grouped in a row, and the other lists the same
 * items singly through the log's help formatter. Both walk their tables in order and splice the
 * species item in right after "mach", then append the velocity derivatives on request. The two
 * sets of tables are separate, so a new plot item has to be entered in both.
 */
#include "models/sys_flow_help.h"

#include <cstring>

#include "core/log.h"

namespace {

// One paragraph of the long help: up to five items that share a description.
struct help_row_t {
  // Entries left out of an initializer are null and end the list; a row of five has no terminator,
  // so readers must also stop at the bound.
  const char* items[5];
  // Written as it stands, so the text carries its own leading tab and closing newline.
  const char* description;
};

const help_row_t kHelpRows[] = {
    {{"velocity"}, "\tAdds the velocity [m/s] vector to the fvuns plot file\n"},
    {{"u", "v", "w"}, "\tAdds the velocity [m/s] components to the fvuns plot file\n"},
    {{"p"}, "\tAdds the pressure [pa] to the fvuns plot file\n"},
    {{"Cp"}, "\tAdds the pressure coefficient to the fvuns plot file\n"},
    {{"Cf"}, "\tAdds the skin friction coefficient to the fvuns plot file\n"},
    {{"r"}, "\tAdds the density [kg/m^3] to the fvuns plot file\n"},
    {{"T"}, "\tAdds the temperature [K] to the fvuns plot file\n"},
    {{"Tw"}, "\tAdds the Tao_wall magnitude to the fvuns plot file\n"},
    {{"Tw.vec"}, "\tAdds the vector Tao_wall to the fvuns plot file\n"},
    {{"Twx"}, "\tAdds the vector Tao_wall 'X' component to the fvuns plot file\n"},
    {{"Twy"}, "\tAdds the vector Tao_wall 'Y' component to the fvuns plot file\n"},
    {{"Twz"}, "\tAdds the vector Tao_wall 'Z' component to the fvuns plot file\n"},
    {{"qflux"}, "\tAdds the normal heat flux to the fvuns plot file\n"},
    {{"mach"}, "\tAdds the the mach number to the fvuns plot file\n"},
    {{"lim.r", "lim.p", "lim.u", "lim.v", "lim.w"}, "\tAdds the spatial 2nd limiters to the fvuns plot files\n"},
};

// Kept apart from the main rows because a caller can switch these off.
const help_row_t kDerivativeHelpRows[] = {
    {{"dudx", "dudy", "dudz"}, "\tAdds cell senter u-velocity derivatives\n"},
    {{"dvdx", "dvdy", "dvdz"}, "\tAdds cell senter v-velocity derivatives\n"},
    {{"dwdx", "dwdy", "dwdz"}, "\tAdds cell senter w-velocity derivatives\n"},
};

// A single item with its own description, which unlike a help row has no tab or newline of its
// own.
struct plot_name_t {
  const char* item;
  const char* description;
};

// Same items and order as the long help's main rows, with the groups split up: the row "u", "v",
// "w" becomes three entries here.
const plot_name_t kPlotNames[] = {
    {"velocity", "velocity [m/s] vector"},
    {"u", "x-velocity [m/s] components"},
    {"v", "y-velocity [m/s] components"},
    {"w", "z-velocity [m/s] components"},
    {"p", "pressure [pa]"},
    {"Cp", "pressure coefficient"},
    {"Cf", "skin friction coefficient"},
    {"r", "density [kg/m^3]"},
    {"T", "temperature [K]"},
    {"Tw", "Tao_wall magnitude"},
    {"Tw.vec", "vector Tao_wall"},
    {"Twx", "vector Tao_wall 'X' component"},
    {"Twy", "vector Tao_wall 'Y' component"},
    {"Twz", "vector Tao_wall 'Z' component"},
    {"qflux", "normal heat flux"},
    {"mach", "mach number"},
    {"lim.r", "spatial 2nd order limiters (r)"},
    {"lim.p", "spatial 2nd order limiters (p)"},
    {"lim.u", "spatial 2nd order limiters (u)"},
    {"lim.v", "spatial 2nd order limiters (v)"},
    {"lim.w", "spatial 2nd order limiters (w)"},
};

const plot_name_t kDerivativePlotNames[] = {
    {"dudx", "x-component u-velocity derivative  (dudx)"},
    {"dudy", "y-component u-velocity derivative  (dudy)"},
    {"dudz", "z-component u-velocity derivative  (dudz)"},
    {"dvdx", "x-component v-velocity derivative  (dvdx)"},
    {"dvdy", "y-component v-velocity derivative  (dvdy)"},
    {"dvdz", "z-component v-velocity derivative  (dvdz)"},
    {"dwdx", "x-component w-velocity derivative  (dwdx)"},
    {"dwdy", "y-component w-velocity derivative  (dwdy)"},
    {"dwdz", "z-component w-velocity derivative  (dwdz)"},
};

// Outside the table because it is printed only for systems with species, in the middle of the
// list.
const help_row_t kSpeciesHelpRow = {{"cy"}, "\tAdds the species mass fraction to the fvuns plot file\n"};
const plot_name_t kSpeciesPlotName = {"cy", "species mass fraction"};

// Marks the place of the species item by an exact name match. Renaming "mach" in a table without
// changing it here would silently drop "cy" from that output.
bool after_mach(const char* item) { return std::strcmp(item, "mach") == 0; }

}  // namespace

// The order of types matters: the notes on the tnt, sst and sa model systems are tied to indices
// 2, 3 and 4. All five entries must be valid strings, since each goes to a %s.
int sys_flow_help(std::FILE* stream, const char* const types[5], bool species, bool derivatives)
{
  std::fputs("#########################################\n", stream);
  std::fputs("The following options are explicitly for:\n", stream);
  std::fprintf(stream, "\t%s\n", types[0]);
  std::fprintf(stream, "\t%s\n", types[1]);
  std::fprintf(stream, "\t%s (requires subsequent mean-flow tnt model system)\n", types[2]);
  std::fprintf(stream, "\t%s (requires subsequent mean-flow sst model system)\n", types[3]);
  std::fprintf(stream, "\t%s (requires subsequent mean-flow sa  model system)\n", types[4]);
  std::fprintf(stream, "\t%s {%s|%s|%s}\n", "-convection.noslip.diagonal", "normal", "analytic", "implicit.on.noslip");
  std::fputs("\tselects the way the diagonal convective jacobian is estimated on different boundaries\n", stream);
  std::fprintf(stream, "%s [plot-option]...\n", "-plot");
  std::fputs("\twhere the plot options are:\n", stream);
  // Joins the items with commas on one line and puts the description below: the velocity
  // components give "u, v, w", then the indented text. The bound is tested before the item, so the
  // full limiter row does not read past its array.
  const auto print = [stream](const help_row_t& row) {
    for (int k = 0; k < 5 && row.items[k]; ++k) std::fprintf(stream, k == 0 ? "%s" : ", %s", row.items[k]);
    std::fputs("\n", stream);
    std::fputs(row.description, stream);
  };
  for (const help_row_t& row : kHelpRows) {
    print(row);
    // Only the first item of a row is compared, so "mach" has to lead its row for the species row
    // to follow.
    if (species && after_mach(row.items[0])) print(kSpeciesHelpRow);
  }
  if (derivatives)
    for (const help_row_t& row : kDerivativeHelpRows) print(row);
  return 1;
}

int sys_flow_plot_names(std::FILE* stream, bool species, bool derivatives)
{
  for (const plot_name_t& p : kPlotNames) {
    // The description goes before the item in this call, the reverse of the order in the struct.
    log_help_item(stream, p.description, p.item);
    if (species && after_mach(p.item)) log_help_item(stream, kSpeciesPlotName.description, kSpeciesPlotName.item);
  }
  if (derivatives)
    for (const plot_name_t& p : kDerivativePlotNames) log_help_item(stream, p.description, p.item);
  return 1;
}

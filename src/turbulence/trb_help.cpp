/*
 * Prints the log help shared by the turbulence systems to a stream the caller supplies. One
 * function writes the option list directly with stdio, a name and then its indented description,
 * while the other passes each item to log_help_item. Both return 1, which callers can hand on as
 * their own result.
 */
#include "turbulence/trb_help.h"

#include "core/log.h"

int trb_help_log_options(std::FILE* s)
{
  std::fprintf(s, "%s $log [log-option]...\n", "-log");
  std::fputs("where the log options are:\n", s);
  const char* const logs[][2] = {
      {"max(mt)", "\tAdds maximal turbulent viscosity to the log\n"},
      {"cell(mt)", "\tAdds maximal turbulent viscosity cell number\n"},
      {"zone(mt)", "\tAdds maximal turbulent viscosity zone number\n"},
      {"orig(res)", "\tAdds maximal residual original cell number\n"},
      {"cell(res)", "\tAdds maximal residual zonal cell number\n"},
      {"zone(res)", "\tAdds maximal residual zone number\n"},
  };
  for (const auto& l : logs) {
    std::fprintf(s, "%s\n", l[0]);
    std::fputs(l[1], s);
  }
  return 1;
}

int trb_help_log_items(std::FILE* s)
{
  // The description comes before the name here, the reverse of the pairs above.
  log_help_item(s, "maximal turbulent viscosity (absolute)", "max(mt)");
  log_help_item(s, "maximal turbulent viscosity (original cell index)", "orig(mt)");
  log_help_item(s, "maximal turbulent viscosity (zonal cell index)", "cell(mt)");
  log_help_item(s, "maximal turbulent viscosity (zone number)", "zone(mt)");
  return 1;
}

#pragma once
// The flow cases whose saved restart sets the fingerprint test pins, bit for
// bit: the example cases of cases/ (and two more made from them), each run a
// few steps under an explicit, a point-implicit and a PETSc march, on 1 and
// 4 ranks, through the program itself (kavex_gridgen, "--star2metis", the
// case's input with the edits below).
//
// An edit replaces the first occurrence of a text in the input; a text that
// is not there fails the test, so that a changed case cannot silently run
// something else. The marches keep the case's own settings where it has
// them, cut the step or iteration count to a few, and otherwise swap the
// march and its time-step ramp (time-accurate cases run the implicit marches
// in dual time).
#include <string>
#include <vector>

namespace fingerprint_test {

struct edit_t {
  std::string from;
  std::string to;
};

struct march_t {
  std::string name;  // "explicit", "point.implicit" or "petsc"
  std::vector<edit_t> edits;
};

struct case_t {
  std::string name;
  std::string input;                // under cases/
  std::vector<std::string> grid;    // kavex_gridgen's arguments; the last one is the grid's prefix
  std::string cluster;              // the "--uns" name: the saved files begin with "<cluster>-"
  std::vector<edit_t> common;       // edits of every march
  std::vector<march_t> marches;
};

// The marches of a time-accurate case: its own explicit march cut to
// `steps` steps, and the implicit marches in dual time (4 physical steps of
// the explicit step, 4 inner iterations each, the system's pseudo-time ramp
// after `system_words` of its line).
inline std::vector<march_t> time_accurate_marches(const std::string& march, const std::string& steps_word,
                                                  const std::string& dt, int steps, const std::string& system_words)
{
  const edit_t dual{steps_word + " " + dt, "-dual.time 4 " + dt + " -iterations 4"};
  const edit_t ramp{system_words, system_words + " -time.step 2 1 cfl.linear 2"};
  const std::string own = "-time.march " + march;
  return {
      {"explicit", {{steps_word + " " + dt, "-time.accurate.explicit " + std::to_string(steps) + " " + dt}}},
      {"point.implicit", {{own, "-time.march implicit.pgs"}, dual, ramp}},
      {"petsc", {{own, "-time.march implicit.petsc"}, dual, ramp}},
  };
}

// The marches of a steady case: each replaces `march` (the case's own,
// with its sweeps) and `ramp` (its time-step ramp) where it differs from the
// case, and `iterations` (the case's limit) by its own count.
struct steady_t {
  std::string march, ramp, iterations;
};
inline std::vector<march_t> steady_marches(const steady_t& own, const std::string& explicit_march,
                                           const std::string& explicit_ramp, const std::string& implicit_ramp)
{
  const auto form = [&](const std::string& name, const std::string& march, const std::string& ramp, int iterations) {
    march_t m{name, {{own.iterations, "-iterations " + std::to_string(iterations)}}};
    if (march != own.march) m.edits.push_back({own.march, march});
    if (ramp != own.ramp) m.edits.push_back({own.ramp, ramp});
    return m;
  };
  return {form("explicit", explicit_march, explicit_ramp, 12),
          form("point.implicit", "-time.march implicit.pgs -sweeps 6", implicit_ramp, 6),
          form("petsc", "-time.march implicit.petsc", implicit_ramp, 6)};
}

// The edits that take a case's outputs other than its saved set away: the
// save folder of its own (the set is then saved where the case runs), its
// plot and its plot words (and its table and the folder of its monitor log,
// where given).
inline std::vector<edit_t> saved_set_only(const std::string& folder, const std::vector<std::string>& plot_words,
                                          const std::vector<std::string>& more = {})
{
  std::vector<edit_t> edits = {{" -save.path " + folder + "/", ""},
                               {"--plot -name field -prefix " + folder + "/ -cgns -interval 100000", ""}};
  for (const std::string& words : plot_words) edits.push_back({words, ""});
  for (const std::string& text : more) edits.push_back({text, ""});
  return edits;
}

inline std::vector<edit_t> joined(std::vector<edit_t> first, const std::vector<edit_t>& then)
{
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

inline std::vector<case_t> cases()
{
  const std::string sod_dt = "1.5811388300841896e-06";
  const std::string plot_words = " -plot field r p T velocity mach";
  const std::vector<std::string> tube = {"tube", "100", "2", "2", "1", "0.005", "0.005", "sod"};
  const std::vector<std::string> plate = {"plate", "6", "30", "24", "0.33", "2", "1", "5e-4", "1e-6", "plate"};

  const steady_t ramp{"-time.march explicit.rk3", "-time.step 1.5 1 cfl.linear 1.5", "-iterations 20000"};
  const auto ramp_marches = steady_marches(ramp, ramp.march, ramp.ramp, "-time.step 1 5 cfl.linear 10");
  const auto ramp_outputs = saved_set_only("ramp-out", {plot_words});
  const steady_t plate_own{"-time.march implicit.pgs -sweeps 6", "-time.step 1 50 cfl.linear 50000",
                           "-iterations 20000"};
  const auto plate_marches = [&](const std::string& flow_ramp) {
    return steady_marches(plate_own, "-time.march explicit.rk3", flow_ramp, plate_own.ramp);
  };
  const auto plate_outputs =
      saved_set_only("flatplate-out", {" -plot field r p T velocity Cf", " -plot field trb.k trb.w mt yplus"});
  // The turbulent plate's explicit march slows both systems' ramps.
  std::vector<march_t> turbulent = plate_marches("-time.step 0.5 1 cfl.linear 0.5");
  turbulent[0].edits.push_back({plate_own.ramp, "-time.step 0.5 1 cfl.linear 0.5"});
  const steady_t box{"-time.march explicit.euler", "-time.step 0.02 1 cfl.linear 0.02", "-iterations 20000"};
  const steady_t sector{"-time.march explicit.rk3", "-time.step 0.5 1 cfl.linear 0.5", "-iterations 1500"};

  return {
      {"sod", "sod/sod.inp", tube, "sod", saved_set_only("sod-out", {plot_words}),
       time_accurate_marches("explicit.rk3", "-time.accurate.explicit 400", sod_dt, 20, "-limiter venka.3d")},
      // The ramp at Mach 2 and 10 degrees with AUSM+-up and Riemann far-field faces.
      {"wedge",
       "ramp/ramp.inp",
       {"ramp", "40", "30", "10", "1", "1", "ramp"},
       "mach5-ramp",
       joined(ramp_outputs, {{"-name inflow -type fixed", "-name inflow -type riemann"},
                             {"-name top -type extrap", "-name top -type riemann"},
                             {"-Mach 5", "-Mach 2 -convection.flux ausm"}}),
       ramp_marches},
      {"ramp", "ramp/ramp.inp", {"ramp", "40", "30", "15", "1", "1", "ramp"}, "mach5-ramp", ramp_outputs,
       ramp_marches},
      // The plate without turbulence: laminar, HLLC with Davis speeds, a
      // stagnation inlet and an isothermal wall.
      {"plate",
       "flatplate/flatplate.inp",
       plate,
       "flatplate",
       joined(plate_outputs, {{"ideal.gas.mf.sst", "ideal.gas.mf.viscous"},
                              {"-trb.intensity 3.873e-4 -trb.mt 0.009", "-convection.flux hllc.davis"},
                              {"-name inflow -type inlet", "-name inflow -type stagnation.inlet -p 117800 -T 302.4"},
                              {"-name plate -type noslip.wall", "-name plate -type noslip.wall -T 330"},
                              {"--system -name trb -type turbulent.kw.sst -limiter mlp.2d", ""},
                              {"-time.step 1 50 cfl.linear 50000 -iteration.convergence -10", ""},
                              {"-log stdout residual log.residual max(mt)", ""}}),
       plate_marches("-time.step 0.5 1 cfl.linear 0.5")},
      {"air5-box",
       "air5-box/box.inp",
       {"tube", "8", "1", "1", "0.08", "0.01", "0.01", "box"},
       "air5-box",
       saved_set_only("air5-box-out", {" -plot field r p T cy"},
                      {"--table -name state -prefix air5-box-out/state -ray 0 0.005 0.005 1 0 0 -interval 100000",
                       " -table state r p T", "-prefix air5-box-out/ "}),
       steady_marches(box, box.march, box.ramp, "-time.step 1 1 cfl.linear 1")},
      {"air5-wedge",
       "air5-wedge/wedge.inp",
       {"sector", "20", "10", "30", "14", "0.05", "10", "0.1", "wedge"},
       "air5-wedge",
       saved_set_only("air5-wedge-out", {" -plot field r p T velocity mach cy"},
                      {"--table -name cut -prefix air5-wedge-out/cut -ray 7 0 0.05 0 1 0 -interval 100000",
                       " -table cut r p T", "-prefix air5-wedge-out/ "}),
       steady_marches(sector, sector.march, sector.ramp, "-time.step 1 5 cfl.linear 5")},
      {"sod-tables", "sod-tables/sod-tables.inp", tube, "sod-tables", saved_set_only("sod-tables-out", {plot_words}),
       time_accurate_marches("explicit.rk3", "-time.accurate.explicit 400", sod_dt, 20, "-limiter venka.3d")},
      {"turbulent-plate", "flatplate/flatplate.inp", plate, "flatplate", plate_outputs, turbulent},
  };
}

}  // namespace fingerprint_test

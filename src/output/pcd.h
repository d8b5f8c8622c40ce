#pragma once
// Point-cloud objects ("--pcd"): at the end of a run the faces where a flow
// quantity (the criterion) changes its gradient most are written as points
// with a target spacing and a decay.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

enum pcd_criterion_e : int {
  PCD_CRITERION_NONE = 0,
  PCD_CRITERION_MACH = 1,
  PCD_CRITERION_PRESSURE = 2,
  PCD_CRITERION_DENSITY = 3,
  PCD_CRITERION_VELOCITY_MAGNITUDE = 5,
};

// "no share given": every face whose raw sensor exceeds 1 is selected.
inline constexpr double PCD_NO_FRACTION = std::numeric_limits<double>::max();

struct pcd_t {
  std::string name;
  std::uint32_t id;
  std::uint32_t idx;
  std::string prefix;
  std::int32_t criterion;
  double power;     // exponent of the cell-centre distance in the sensor
  double k;         // factor of the sensor
  double fraction;  // share of the scored faces to select, 0..1
  double spacing;   // point spacing as a multiple of the cell-centre distance
  double decay;
};

int pcd_init();
void pcd_free();
std::uint32_t pcd_count();
pcd_t* pcd_get(std::uint32_t index);
// Registers the name (kind UNIQUE_PCD) and appends the object; null after
// the registry's message.
pcd_t* pcd_ctor(std::uint32_t id, const char* name, const char* prefix, int criterion, double power, double k,
                double fraction, double spacing, double decay);

// The threshold that selects the share `fraction` of the weighted faces: a
// bisection between lo and hi on the share count(t) / total of the faces
// whose sensor exceeds t, stopping within 1e-5 or after 127 halvings. count
// is called collectively on every rank with the same t and returns the
// weighted number of faces above t over all ranks. The share falls as t
// rises, so a share above the target raises lo.
template <typename CountAbove>
double pcd_bisect_threshold(double lo, double hi, double total, double fraction, CountAbove&& count_above)
{
  double t = 0.5 * (lo + hi);
  for (int i = 0; i < 127; ++i) {
    t = 0.5 * (lo + hi);
    const double share = total > 0.0 ? count_above(t) / total : 0.0;
    if (share - fraction < 1e-5 && fraction - share < 1e-5) break;
    if (fraction <= share)
      lo = t;
    else
      hi = t;
  }
  return t;
}

// The point-cloud file of an object under the save path: the prefix, then
// ".pcd". A prefix that names only a folder ("./", "out/") or nothing would
// give a file that is only the extension, so the object's name completes it
// ("./adapt.pcd").
std::string pcd_file_name(const pcd_t& pcd, const char* save_path);

#pragma once
// A converted and METIS-partitioned STAR-CD box whose cells carry values of
// their INPUT number, so that a restart saved on one rank count and loaded
// on another (where the partitioned numbers differ) can be checked bit for
// bit: the grid goes through the real grid cache, which writes the ".cnv"
// numbering files the restart load renumbers through.
//
// Folders under the test folder: "restart_driver/grid" (the input, written
// by the saving test), "restart_driver/saved/" (its grid cache and restart
// set), "restart_driver/np<N>/" (the grid cache of a loading run on N ranks).
#include <filesystem>
#include <string>
#include <vector>

#include "grid/convert2metis.h"
#include "grid/str2bin.h"
#include "output/restart.h"
#include "restart_fixture.h"
#include "star_grid.h"
#include "system/sys_uns_cnv.h"

namespace restart_driver {

namespace fs = std::filesystem;

inline const std::string kRoot = "restart_driver";
inline const std::string kInput = kRoot + "/grid";
inline const std::string kSaved = kRoot + "/saved/";
inline constexpr std::uint32_t kId = 1;

inline star_test::grid_t input_grid()
{
  return star_test::shuffle_cells(star_test::box(6, 4, 3, star_test::shape_e::hexa, {3.0, 2.0, 1.5}), 11);
}

class Env : public restart_fixture::Env {
 protected:
  std::vector<std::uint32_t> input_of;  // input cell of every partitioned number
  std::string prefix;

  void TearDown() override
  {
    g_run.loaded_iteration = 0;
    g_dual_time = 0;
    restart_fixture::Env::TearDown();
  }

  static void spread_names()
  {
    std::uint32_t count = cluster_name_count();
    mpi_bcast_uint(PARALLEL_ALL, &count, 1, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
      cluster_name_t entry{};
      if (g_world_rank == 0) entry = *cluster_name_entry(i);
      mpi_bcast_uint(PARALLEL_ALL, &entry.id, 1, 0);
      mpi_bcast_char(PARALLEL_ALL, entry.name, CLUSTER_NAME_LENGTH, 0);
      if (g_world_rank != 0) cluster_name_set(entry.id, entry.name);
    }
  }

  // Converts the input for the rank count into the cache folder, reads it
  // into zones and loads the partitioned-to-input numbering. The agreed flag.
  int convert_and_read(const std::string& cache)
  {
    char* mine = nullptr;
    auto convert = [&] {
      testing::internal::CaptureStdout();
      mine = convert2metis_full(kId, kInput.c_str(), "body", cache.c_str(), nullptr, g_world_size, "",
                                str2bin_convert_block, nullptr, nullptr, uns_signature_star, 3, "star-cd");
      testing::internal::GetCapturedStdout();
    };
    if (g_world_rank == 0) convert();
    if (!mpi_and_reduce(PARALLEL_ALL, mine != nullptr || g_world_rank != 0)) return 0;
    spread_names();
    if (g_world_rank != 0) convert();
    if (!mine) return 0;
    prefix = mine;
    std::free(mine);
    if (!read(prefix, zone_env::identity(), "body")) return 0;
    input_of.assign(cluster_cluster(0)->ncells, 0);
    return mpi_and_reduce(PARALLEL_ALL,
                          cnv_read((prefix + ".cnv").c_str(), 2, input_of.data(), static_cast<std::uint32_t>(input_of.size())));
  }

  // Fills the own cells of every set with (with_values) the values of their
  // input numbers shifted by `shift`, or zeros.
  void fill_input(bool with_values, int shift = 0)
  {
    const zone_set_e sets[3] = {ZONE_SET_Q, ZONE_SET_DT0, ZONE_SET_DT1};
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      for (int s = 0; s < 3; ++s) {
        const zone_set_view_t v = view(zone, sets[s]);
        for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c)
          for (std::uint32_t k = 0; k < restart_fixture::kNeq; ++k)
            v.of(c)[k] =
                with_values ? restart_fixture::value(input_of[zone->grid.uns.cell.data[c].orig] + shift, k, s) : 0.0;
      }
    }
  }

  long input_mismatches(int nsets)
  {
    return mismatches(0, nsets, [this](std::uint32_t n) { return input_of[n]; });
  }
};

}  // namespace restart_driver

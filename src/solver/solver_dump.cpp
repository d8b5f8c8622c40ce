/*
 * Writes, reloads and compares cell slots as raw doubles, one file per rank, zone and slot. The
 * run-time entry points get their file prefix from an environment variable, while the tagged ones
 * build names from the caller's arguments and depend on no variable. Both kinds walk the slots
 * through one helper and end in a reduction over the designation, so a failure on one rank becomes
 * the result on all. A slot's file is found again only if rank, zone index and slot number match
 * those at saving.
 */
#include "solver/solver_dump.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/log.h"
#include "core/parallel.h"
#include "zone/zone.h"
#include "zone/zone_sweep.h"

namespace {

// Comparing does not clear this; only solver_dump_test_done does, and nothing here sets it again.
bool g_test_pending = true;

// The prefix of a run-time dump, or null when the variable is unset or the
// rank is no finite-volume rank.
const char* prefix_of(const char* variable)
{
  if (g_designation != PARALLEL_SOLVER_FV) return nullptr;
  const char* prefix = std::getenv(variable);
  // A variable set to an empty string counts as unset.
  return prefix && *prefix ? prefix : nullptr;
}

std::string runtime_name(const char* prefix, std::uint32_t zone, std::uint32_t slot)
{
  return std::string(prefix) + "-rank-" + std::to_string(mpi_designated_comm_rank()) + "-zone-" +
         std::to_string(zone) + "-p-" + std::to_string(slot) + ".bin";
}

std::string tagged_name(const char* tag, std::uint32_t zone, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                        std::uint32_t slot)
{
  const std::string full =
      std::string(tag ? tag : "") + "-rank-" + std::to_string(mpi_designated_comm_rank()) + "-zone-" + std::to_string(zone);
  char name[64];
  // For a = 12, b = 1, c = 0 and slot 3 this gives "_000012_1_0_3.dat". Four 32-bit numbers need
  // at most 48 characters, so the buffer never truncates.
  std::snprintf(name, sizeof name, "_%06u_%u_%u_%u.dat", a, b, c, slot);
  return "cellpack_dump_" + full + name;
}

std::vector<double> values_of(const zone_field_t& field, std::uint32_t count)
{
  std::vector<double> v(count);
  for (std::uint32_t e = 0; e < count; ++e) v[e] = field[e];
  return v;
}

// Every present slot of every zone: f(zone index, zone, slot, field).
template <typename F>
int for_each_slot(F&& f)
{
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    // A callback returning 0 ends the whole walk, so later slots and zones are not visited.
    for (std::uint32_t s = 0; s < ZONE_CELL_PACK_SLOTS; ++s)
      if (zone->stack.cell[s] && !f(z, zone, s, zone->stack.cell[s])) return 0;
  }
  return 1;
}

int write_values(const std::string& path, const std::vector<double>& values)
{
  const std::string scratch = path + ".tmp";
  file_stream_owner_t f(file_fopen_new(scratch.c_str(), "wb"), scratch);
  if (!f) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, path.c_str());
    return 0;
  }
  const bool written = std::fwrite(values.data(), sizeof(double), values.size(), f.get()) == values.size();
  // Closing comes before the rename, so a failure to flush buffered data is noticed while the
  // values still stand under the scratch name.
  if (!f.close() || !written || std::rename(scratch.c_str(), path.c_str()) != 0) {
    std::remove(scratch.c_str());
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, path.c_str());
    return 0;
  }
  return 1;
}

// Reads count doubles; 0 after message 14 or 16.
int read_values(const std::string& path, std::uint32_t count, std::vector<double>* values)
{
  file_stream_owner_t f(file_fopen_regular(path.c_str(), "rb"), path);
  if (!f) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, file_open_read_message(), path.c_str());
    return 0;
  }
  values->assign(count, 0.0);
  // Only a short file fails. Longer ones are accepted, which lets a saved file with halo and ghost
  // cells serve a reader that wants just the own cells at its front.
  if (std::fread(values->data(), sizeof(double), count, f.get()) != count) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, path.c_str());
    return 0;
  }
  return 1;
}

// Bitwise equality: 0.0 and -0.0 differ, while NaNs with the same bits are equal.
bool same_bytes(const std::vector<double>& a, const std::vector<double>& b)
{
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

}  // namespace

success_t solver_dump_cell_pack_load()
{
  const char* prefix = prefix_of("KAVEX_DUMP_LOAD");
  int ok = 1;
  if (prefix)
    ok = for_each_slot([prefix](std::uint32_t z, zone_t* zone, std::uint32_t s, const zone_field_t& field) {
      std::vector<double> v;
      if (!read_values(runtime_name(prefix, z, s), zone_interior_cells(zone), &v)) return 0;
      // Halo and ghost cells keep their values. If a later file fails, slots already loaded stay
      // overwritten.
      for (std::uint32_t e = 0; e < v.size(); ++e) field[e] = v[e];
      return 1;
    });
  // Ranks without a prefix arrive here with 1; they must still join the reduction, or the others
  // would wait for them.
  return mpi_and_reduce_own(ok);
}

success_t solver_dump_cell_pack_save()
{
  const char* prefix = prefix_of("KAVEX_DUMP_SAVE");
  int ok = 1;
  if (prefix)
    ok = for_each_slot([prefix](std::uint32_t z, zone_t* zone, std::uint32_t s, const zone_field_t& field) {
      return write_values(runtime_name(prefix, z, s), values_of(field, zone->ncells));
    });
  return mpi_and_reduce_own(ok);
}

success_t solver_dump_cell_pack_test()
{
  const char* prefix = prefix_of("KAVEX_DUMP_TEST");
  int ok = 1;
  if (prefix)
    ok = for_each_slot([prefix](std::uint32_t z, zone_t* zone, std::uint32_t s, const zone_field_t& field) {
      const std::string path = runtime_name(prefix, z, s);
      std::vector<double> stored;
      if (!read_values(path, zone_interior_cells(zone), &stored)) return 0;
      const bool equal = same_bytes(stored, values_of(field, zone_interior_cells(zone)));
      std::printf("comparing to dump: %s %s\n", path.c_str(), equal ? "equal" : "NOT equal");
      // Returning 0 on a difference ends this rank's comparison at the first unequal slot.
      return equal ? 1 : 0;
    });
  std::fflush(stdout);
  return mpi_and_reduce_own(ok);
}

int solver_dump_test_pending() { return g_test_pending ? 1 : 0; }
void solver_dump_test_done() { g_test_pending = false; }

int dump_cell_pack_save(const char* tag, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
  const int ok = for_each_slot([&](std::uint32_t z, zone_t* zone, std::uint32_t s, const zone_field_t& field) {
    return write_values(tagged_name(tag, z, a, b, c, s), values_of(field, zone->ncells));
  });
  return mpi_and_reduce_own(ok);
}

int dump_cell_pack_test(const char* tag, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
  // Kept apart from the walk's result, so that a difference can fail the test without ending the
  // walk; an unreadable file does end it.
  int ok = 1;
  // A difference is reported and the test goes on with the next slot.
  const int read = for_each_slot([&](std::uint32_t z, zone_t* zone, std::uint32_t s, const zone_field_t& field) {
    const std::string path = tagged_name(tag, z, a, b, c, s);
    std::vector<double> stored;
    if (!read_values(path, zone->ncells, &stored)) return 0;
    const std::vector<double> current = values_of(field, zone->ncells);
    if (same_bytes(stored, current)) {
      std::printf("CELLPACK DUMP %s IS OK\n", path.c_str());
      return 1;
    }
    for (std::uint32_t k = 0; k < current.size(); ++k) {
      const double now = current[k], then = stored[k];
      if (now == then && !std::isnan(now)) continue;
      // The percentage is relative to the larger magnitude: 2 now against 1.5 stored gives 0.5 *
      // 100 / 2 = 25.
      const double scale = std::fmax(std::fabs(now), std::fabs(then));
      std::printf("CELLPACK DUMP %s IS ==NOT== OK : %u impl %g buffer %g %% %g \n", path.c_str(), k, now, then,
                  scale > 0.0 ? std::fabs(now - then) * 100.0 / scale : 0.0);
      ok = 0;
      break;
    }
    return 1;
  });
  std::fflush(stdout);
  return mpi_and_reduce_own(read && ok);
}

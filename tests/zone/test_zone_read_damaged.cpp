// A converted grid whose files were damaged after the conversion (a copy cut
// short, a file emptied): the read stops on every rank with a numbered
// message that names the damaged file, never with a bare text or a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "grid_fixture.h"
#include "support/run_command.h"
#include "zone_env.h"

using namespace zone_env;

namespace {

struct damage_t {
  const char* what;
  const char* suffix;    // the file damaged
  long cut;              // bytes removed from its end; -1 empties it
  const char* expected;  // the message that must name a file of the set
  const char* named;     // the file it must name: the damaged one, or null for any file of the set
};

class ReadDamaged : public Env {};

TEST_F(ReadDamaged, EveryDamagedFileIsNamedInANumberedMessage)
{
  const damage_t cases[] = {
      {"nodes cut inside a record", ".vrt+32", 5, "err 0018: bad file format: '", ".vrt+32"},
      {"no nodes", ".vrt+32", -1, "err 0018: bad file format: '", ".vrt+32"},
      {"cells cut inside a record", ".cel+32", 7, "err 0018: bad file format: '", ".cel+32"},
      {"no cells", ".cel+32", -1, "err 0018: bad file format: '", ".cel+32"},
      // Whole records missing: the files no longer agree, and either may
      // be the one that is wrong.
      {"seven cell records missing", ".cel+32", 7 * 32, "err 0018: bad file format: '", nullptr},
      {"boundary faces cut inside a record", ".bnd+32", 3, "err 0018: bad file format: '", ".bnd+32"},
      {"faces cut inside a record", ".fac+32", 3, "err 0018: bad file format: '", ".fac+32"},
      {"partition cut", ".rnk+32", 2, "err 0016: unable to read file:'", ".rnk+32"},
  };
  for (const damage_t& c : cases) {
    TearDown();
    SetUp();
    const std::string dir = shared_dir("zone_damaged");
    const auto mesh = grid_fixture::make_box(4, 3, 2, grid_fixture::shape::hexa, {1.0, 1.0, 1.0});
    write_shared(dir + "/box", mesh, g_world_size);
    const std::string path = dir + "/box" + c.suffix;
    if (g_world_rank == 0) {
      const auto size = std::filesystem::file_size(path);
      std::filesystem::resize_file(path, c.cut < 0 ? 0 : size - static_cast<std::uintmax_t>(c.cut));
    }
    MPI_Barrier(MPI_COMM_WORLD);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int ok = read(dir + "/box");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, 0) << c.what;
    // Rank 0 reads first and reports; the flag stops the others.
    if (g_world_rank == 0) {
      const std::string named = dir + "/box" + (c.named ? c.named : "");
      EXPECT_NE(err.find(std::string(c.expected) + named), std::string::npos) << c.what << "\n" << err << out;
      EXPECT_EQ(out.find("base is higher"), std::string::npos) << c.what << "\n" << out;
    }
  }
}

}  // namespace

// The "--uns" cluster lines: grid sources, transforms, checksum settings,
// logs and the checks at the end of a line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "cgns_grid.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "core/kavex.h"
#include "core/log_monitor.h"
#include "core/parallel.h"
#include "core/unique.h"
#include "grid/cluster.h"
#include "grid_files.h"
#include "input/global_parse_uns.h"
#include "solver/solver.h"
#include "star_grid.h"
#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

// Runs single "--uns" lines through global_parse_cluster and looks at the cluster they register
// and at what they print. Parsing works on global state, so SetUp builds it for each test and
// TearDown puts it back.
class UnsLines : public testing::Test {
 protected:
  void SetUp() override
  {
    dir_ = kavex_test::make_temp_dir("uns");
    global_init();
    // The finite-volume solver is the only side switched on here; a line with "-finite.elements"
    // is refused until a test switches that side on as well.
    g_solver.solver[PARALLEL_SOLVER_FV].in_use = 1;
    // Lines parsed on a rank of a finite-volume group of two.
    own_size_ = g_designated_comm_size;
    g_designated_comm_size = 2;
    g_comm_size[PARALLEL_SOLVER_FV] = 2;
    // A value inherited from the shell would change the default section count and with it the keys
    // that the tests compare.
    unsetenv("KAVEX_CRC_THREADS");
    star_test::write(star_test::box(2, 2, 2, star_test::shape_e::hexa), dir_ + "/g");
    // The converted grids the lines name directly need their partition file.
    fs::create_directories("some");
    // These prefixes are relative, so their files land in the working directory and not in dir_.
    // TearDown removes them by name; a prefix added here needs its removal there.
    for (const char* prefix : {"x", "some/where"}) write_partition(prefix);
  }
  // Undoes what SetUp changed outside dir_: the group sizes, the environment variable, which a
  // test may have set again, and the files in the working directory.
  void TearDown() override
  {
    global_free();
    g_comm_size[PARALLEL_SOLVER_FV] = 0;
    g_designated_comm_size = own_size_;
    unsetenv("KAVEX_CRC_THREADS");
    fs::remove_all(dir_);
    fs::remove("x.rnk+32");
    fs::remove_all("some");
  }

  // ASSERT_NE needs a function returning void and leaves only this one. That is enough: gtest
  // doesn't run the test body after a fatal failure in SetUp.
  static void write_partition(const std::string& prefix)
  {
    const std::int32_t parts[3] = {2, 0, 0};
    std::FILE* f = std::fopen((prefix + ".rnk+32").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(parts, sizeof(parts), 1, f);
    std::fclose(f);
  }

  // Parses one line and returns the parser's result, 1 for a line accepted and 0 for one refused.
  // Both streams are captured anew at each call, so out_ and err_ describe the latest line alone;
  // check them before parsing the next.
  int parse(const std::string& line)
  {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int ok = global_parse_cluster(line.c_str(), 2);
    out_ = testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
    return ok;
  }

  // The cluster registered last, whichever line did it. At least one must be registered. A line
  // can fail after its cluster was added, and then this is that cluster.
  cluster_t* last() { return cluster_of(PARALLEL_ALL, cluster_count_of(PARALLEL_ALL) - 1); }

  // The key under which the grid of cluster id was stored, or an empty string if there is none for
  // that id. The characters are copied into the returned string before the local buffer goes.
  std::string key_of(std::uint32_t id)
  {
    char key[CLUSTER_NAME_SIZE];
    return cluster_name_get(id, key) ? key : "";
  }

  std::string dir_, out_, err_;
  int own_size_ = 1;
};

// Computes m * p + t in place. The three old coordinates are read first because p is overwritten
// row by row, and the later rows still need them.
void apply(const transform_t& t, double p[3])
{
  const double x = p[0], y = p[1], z = p[2];
  for (int i = 0; i < 3; ++i) p[i] = t.m[i][0] * x + t.m[i][1] * y + t.m[i][2] * z + t.t[i];
}

}  // namespace

TEST_F(UnsLines, StarCdGridIsConvertedForTheClusterSide)
{
  ASSERT_EQ(parse("--uns -id 4 -name wing -prefix.starcd " + dir_ + "/g -key abc"), 1) << err_;
  ASSERT_EQ(cluster_count_of(PARALLEL_ALL), 1u);
  const cluster_t* c = last();
  EXPECT_STREQ(c->name, "wing");
  EXPECT_EQ(c->id, 4u);
  EXPECT_EQ(c->type, CLUSTER_UNSTRUCTURED);
  EXPECT_EQ(c->designation, PARALLEL_SOLVER_FV);
  // The word after "-key" is stored with the cluster. It is not the key in the path below, which
  // is looked up by the cluster's id.
  EXPECT_STREQ(c->key, "abc");
  // Partitioned for the two ranks of the finite-volume side.
  EXPECT_EQ(std::string(c->path), dir_ + "/g#" + key_of(4) + "~2~wing");
  EXPECT_TRUE(fs::exists(std::string(c->path) + ".rnk+32"));
  EXPECT_NE(out_.find("converting from star-cd to kavex-ranks"), std::string::npos);
  // The name is taken now.
  EXPECT_EQ(parse("--uns -name wing -prefix " + std::string(c->path)), 0);
  EXPECT_NE(err_.find("'wing'; already been used"), std::string::npos) << err_;
}

TEST_F(UnsLines, ConvertedPrefixIsUsedAsItIs)
{
  ASSERT_EQ(parse("--uns -name body -prefix some/where"), 1) << err_;
  EXPECT_STREQ(last()->path, "some/where");
  // A "-prefix" grid is taken as already converted: no checksum is worked out and the path is
  // stored unchanged.
  EXPECT_EQ(out_.find("calculating crc"), std::string::npos);
}

TEST_F(UnsLines, BlanksInPathsAreWrittenAsQuestionMarks)
{
  fs::create_directory(dir_ + "/my grid");
  star_test::write(star_test::box(1, 1, 2, star_test::shape_e::tetra), dir_ + "/my grid/g");
  // The '?' keeps the path one word in a line whose words are separated by blanks; the stored path
  // has the real blank again.
  ASSERT_EQ(parse("--uns -name body -prefix.starcd " + dir_ + "/my?grid/g"), 1) << err_;
  // rfind with position 0 can match only at the start, so this tests that the path begins with the
  // given text.
  EXPECT_EQ(std::string(last()->path).rfind(dir_ + "/my grid/g#", 0), 0u) << last()->path;
}

// Each option acts on the result of those before it, so the same two options in another order give
// another transform. The tests send one point through the composed matrix and compare coordinates.
TEST_F(UnsLines, TransformsComposeInLineOrder)
{
  // (1, 0, 0) turns to (0, 1, 0) and is then shifted to (1, 1, 0).
  ASSERT_EQ(parse("--uns -name a -prefix x rotate.z.deg 90 -offset 1 0 0"), 1) << err_;
  double p[3] = {1, 0, 0};
  apply(last()->transform, p);
  EXPECT_NEAR(p[0], 1, 1e-12);
  EXPECT_NEAR(p[1], 1, 1e-12);
  EXPECT_NEAR(p[2], 0, 1e-12);
  // The reverse order shifts (1, 0, 0) to (2, 0, 0) first and then turns it to (0, 2, 0).
  ASSERT_EQ(parse("--uns -name b -prefix x -offset 1 0 0 rotate.z.deg 90"), 1) << err_;
  double q[3] = {1, 0, 0};
  apply(last()->transform, q);
  EXPECT_NEAR(q[0], 0, 1e-12);
  EXPECT_NEAR(q[1], 2, 1e-12);
  // Scaling gives (2, 3, 4); half a turn about x then changes the signs of y and z.
  ASSERT_EQ(parse("--uns -name c -prefix x -scale 2 3 4 rotate.x.rad 3.141592653589793"), 1) << err_;
  double r[3] = {1, 1, 1};
  apply(last()->transform, r);
  EXPECT_NEAR(r[0], 2, 1e-12);
  EXPECT_NEAR(r[1], -3, 1e-12);
  EXPECT_NEAR(r[2], -4, 1e-12);
}

TEST_F(UnsLines, ChecksumSettingsChooseTheKey)
{
  // One section is the whole file: the serial form and "-crc.sections 1"
  // find the same copy, two sections do not.
  ASSERT_EQ(parse("--uns -id 1 -name a -prefix.starcd " + dir_ + "/g -crc.version 2.41"), 1) << err_;
  ASSERT_EQ(parse("--uns -id 2 -name b -prefix.starcd " + dir_ + "/g -crc.sections 1"), 1) << err_;
  // Without this message nothing was converted: the copy made for the first line served the
  // second, although the cluster's name differs.
  EXPECT_EQ(out_.find("converting from"), std::string::npos);
  EXPECT_EQ(key_of(1), key_of(2));
  // Two sections give another checksum for the same file, hence another key and a fresh
  // conversion.
  ASSERT_EQ(parse("--uns -id 3 -name c -prefix.starcd " + dir_ + "/g -crc.sections 2"), 1) << err_;
  EXPECT_NE(out_.find("converting from"), std::string::npos);
  EXPECT_NE(key_of(3), key_of(1));
  // KAVEX_CRC_THREADS gives the default count; "-crc.sections" overrides it.
  setenv("KAVEX_CRC_THREADS", "2", 1);
  // No "-crc.sections" here, so the two sections come from the environment and the key must equal
  // that of id 3.
  ASSERT_EQ(parse("--uns -id 5 -name e -prefix.starcd " + dir_ + "/g"), 1) << err_;
  EXPECT_EQ(key_of(5), key_of(3));
  ASSERT_EQ(parse("--uns -id 6 -name f -prefix.starcd " + dir_ + "/g -crc.sections 1"), 1) << err_;
  EXPECT_EQ(key_of(6), key_of(1));
  // A value that isn't a number fails the line; it doesn't fall back to a default.
  setenv("KAVEX_CRC_THREADS", "lots", 1);
  EXPECT_EQ(parse("--uns -id 7 -name g -prefix.starcd " + dir_ + "/g"), 0);
  EXPECT_NE(err_.find("KAVEX_CRC_THREADS is not a number"), std::string::npos) << err_;
}

TEST_F(UnsLines, LogItemsBindToTheCluster)
{
  // The log has to exist before the line is parsed, since "-log" looks it up by name; the last
  // line of this test shows the refusal when it doesn't.
  log_t* log = log_add(900, "mon", "", LOG_PER_ITER, 0, 0, 1);
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(parse("--uns -name a -log mon cl dof.origin.of.motion -prefix x"), 1) << err_;
  // Two items fill four columns, so an item can take more than one. Index 0 belongs to the first
  // item named and index 3 to the last.
  ASSERT_EQ(log->columns.count, 4u);
  const auto* v = static_cast<const log_variable_t*>(global_array_at(&log->columns, 0));
  EXPECT_EQ(v->quantity, 17);
  EXPECT_EQ(v->subject, LOG_CLUSTER);
  // A column refers to its cluster by index, not by the id that a line may give.
  EXPECT_EQ(v->subject_index, int(last()->index));
  EXPECT_EQ(static_cast<const log_variable_t*>(global_array_at(&log->columns, 3))->quantity, 77);
  EXPECT_EQ(parse("--uns -name b -log mon lift weight -prefix x"), 0);
  EXPECT_NE(err_.find("'weight'; unknown log item"), std::string::npos) << err_;
  EXPECT_EQ(parse("--uns -name c -log nolog cl -prefix x"), 0);
  EXPECT_NE(err_.find("unable to find log"), std::string::npos) << err_;
}

// Every line must return 0 and print its own reason. The lines share the name a, which works
// because none of them registers a cluster; if one did, the later lines would be refused for a
// name already used.
TEST_F(UnsLines, BadLinesAreRefusedWithTheirReason)
{
  struct case_t {
    std::string line;
    std::string message;
  };
  const std::string g = dir_ + "/g";
  const case_t cases[] = {
      {"--uns -prefix x", "'missing name'"},
      {"--uns -prefix x -name", "'missing name'"},
      {"--uns -name a", "'missing prefix'"},
      {"--uns -name a -prefix x -prefix.starcd " + g, "'-prefix and -prefix.starcd can't be specified together'"},
      {"--uns -name a -prefix.starcd " + g + " -prefix.cgns y",
       "'-prefix.starcd and -prefix.cgns can't be specified together'"},
      {"--uns -name a -prefix.starcd " + g + " -block 0", "'starcd block must be at least 1'"},
      {"--uns -name a -prefix x -block 2", "'can't use -block without -prefix.starcd'"},
      {"--uns -name a -prefix x -zone z", "'can't use -base or -zone without -prefix.cgns'"},
      {"--uns -name a -prefx x", "'-prefx'; garbage after the end of the input ?"},
      {"--uns -name a -prefix x -id 3x", "'3x'; not a number"},
      {"--uns -name a -prefix x -offset 1 2", "'missing offset Z'"},
      {"--uns -name a -prefix x -scale 1 b 2", "'b'; not a number"},
      {"--uns -name a -prefix x rotate.y.deg", "'missing angle'"},
      {"--uns -name a -prefix x -crc.sections", "'missing crc threads'"},
      {"--uns -name a -prefix x -crc.sections ten", "'ten'; not a number"},
      {"--uns -name a -prefix x -crc.version", "'missing crc version'"},
      {"--uns -name a -prefix x -finite.elements", "'no system for finite elements solver'"},
      {"--uns -name a -prefix x -material cork", "'cork'; material not found"},
      {"--uns -name a/b -prefix.starcd " + g, "'a/b'; not a valid name for a grid cache"},
      {"--uns -name .. -prefix.starcd " + g, "'..'; not a valid name for a grid cache"},
      {"--uns -name a -prefix.starcd " + dir_ + "/none", "unable to open file:'" + dir_ + "/none.bnd'"},
      {"--uns -name a -prefix.starcd " + g + " -block 3", "does not contain block: '3'"},
  };
  // EXPECT rather than ASSERT, with the line in the output, so that one wrong message doesn't hide
  // the cases after it.
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.line), 0) << c.line;
    EXPECT_NE(err_.find(c.message), std::string::npos) << c.line << "\n" << err_;
  }
  EXPECT_EQ(cluster_count_of(PARALLEL_ALL), 0u);
  // No cache product was left by the failing lines.
  for (const auto& n : kavex_test::list_dir(dir_)) EXPECT_EQ(n.find("+32"), std::string::npos) << n;
}

TEST_F(UnsLines, IdsGivenTwiceAndRegisteredNamesAsWords)
{
  ASSERT_EQ(parse("--uns -id 8 -name a -prefix x"), 1) << err_;
  EXPECT_EQ(parse("--uns -id 8 -name b -prefix x"), 0);
  EXPECT_NE(err_.find("'8'; already been used"), std::string::npos) << err_;
  // A registered name (here the first cluster's) is passed over.
  EXPECT_EQ(parse("--uns -name c -prefix x a"), 1) << err_;
}

TEST_F(UnsLines, PartsCountFollowsTheClusterSide)
{
  // Parsed on a rank of the finite-volume group of two, beside a
  // finite-element group of three.
  g_comm_size[PARALLEL_SOLVER_FE] = 3;
  g_solver.solver[PARALLEL_SOLVER_FE].in_use = 1;
  ASSERT_EQ(parse("--uns -id 1 -name solid -finite.elements -prefix.starcd " + dir_ + "/g"), 1) << err_;
  EXPECT_EQ(last()->designation, PARALLEL_SOLVER_FE);
  EXPECT_NE(std::string(last()->path).find("~3~solid"), std::string::npos) << last()->path;
  // The partition file is checked against the group that reads the cluster.
  EXPECT_EQ(last()->rank_starts.count, 3u);
  EXPECT_EQ(err_.find("Rank missmatch"), std::string::npos) << err_;
  // Without a side the finite-volume solver takes the cluster, on every rank alike.
  ASSERT_EQ(parse("--uns -id 2 -name fluid -prefix.starcd " + dir_ + "/g"), 1) << err_;
  EXPECT_EQ(last()->designation, PARALLEL_SOLVER_FV);
  EXPECT_NE(std::string(last()->path).find("~2~fluid"), std::string::npos);
  EXPECT_EQ(last()->rank_starts.count, 2u);
  // TearDown resets the finite-volume size only, so this one is cleared here.
  g_comm_size[PARALLEL_SOLVER_FE] = 0;
}

TEST_F(UnsLines, CgnsClustersKeyBaseAndZone)
{
  // Two zones in one file: 2 hexahedra in the first, and one box cut into 2 prisms in the second.
  cgns_test::write({star_test::box(2, 1, 1, star_test::shape_e::hexa), star_test::box(1, 1, 1, star_test::shape_e::prism)},
                   dir_ + "/c.cgns");
  ASSERT_EQ(parse("--uns -id 1 -name a -prefix.cgns " + dir_ + "/c"), 1) << err_;
  EXPECT_NE(out_.find("converting from CGNS to kavex-ranks"), std::string::npos);
  // Two cells and not four: without "-base" and "-zone" a single zone is converted, not the whole
  // file.
  EXPECT_EQ(grid_test::load(last()->path).cel.size(), 2u);
  ASSERT_EQ(parse("--uns -id 2 -name b -prefix.cgns " + dir_ + "/c -base Base -zone Zone2"), 1) << err_;
  EXPECT_NE(out_.find("converting from CGNS"), std::string::npos);
  EXPECT_EQ(grid_test::load(last()->path).cel.size(), 2u);  // two prisms
  // Both zones have two cells, so the counts can't tell them apart. The keys do: base and zone
  // enter the key along with the file.
  EXPECT_NE(key_of(2), key_of(1));
  // The same base and zone in the other order must give the same key, so the copy of id 2 is found
  // and nothing is converted.
  ASSERT_EQ(parse("--uns -id 3 -name c -prefix.cgns " + dir_ + "/c -zone Zone2 -base Base"), 1) << err_;
  EXPECT_EQ(out_.find("converting from"), std::string::npos);
  EXPECT_EQ(key_of(3), key_of(2));
  EXPECT_EQ(parse("--uns -id 4 -name d -prefix.cgns " + dir_ + "/c -zone Zone7"), 0);
  EXPECT_NE(err_.find("no zone matches base/zone"), std::string::npos) << err_;
  EXPECT_EQ(parse("--uns -id 5 -name e -prefix.cgns"), 0);
  EXPECT_NE(err_.find("'missing cgns prefix'"), std::string::npos) << err_;
  // A zone name is held to the same rule as the name of a cluster with a converted grid: a '/' in
  // it is refused.
  EXPECT_EQ(parse("--uns -id 6 -name f -prefix.cgns " + dir_ + "/c -zone a/b"), 0);
  EXPECT_NE(err_.find("not a valid name for a grid cache"), std::string::npos) << err_;
}

// The motion options of a line reach the cluster: its laws, its first state,
// and the checks against the solve settings once it is added.
TEST_F(UnsLines, MotionOptionsMoveTheCluster)
{
  // Motion is accepted only with dual time, and the steps and their length give the end time of a
  // law that names none.
  g_dual_time = 1;
  g_steps = 9;
  g_dt = 0.5;
  ASSERT_EQ(parse("--uns -name spin -prefix x -dof.angular.yaw.rate.motion deg 10 -dof.velocity.init 1 2 3 "
                  "-dof.origin.of.motion 1 0 0"),
            1)
      << err_;
  const cluster_t* c = last();
  EXPECT_EQ(c->movement.ismovement, LG_TRUE);
  // The yaw rate is the one law and the initial velocity the one init; the origin of motion adds
  // to neither list.
  EXPECT_EQ(c->movement.laws.count, 1u);
  EXPECT_EQ(c->movement.inits.count, 1u);
  const movement_state_t& s = c->movement.states[0];
  // The rate is given in degrees and stored in radians, 10 * pi / 180 = 0.1745, with yaw at index
  // 2.
  EXPECT_NEAR(s.omega[2], 10 * 0.017453292519943, 1e-15);
  EXPECT_EQ(s.velocity[1], 2.0);
  EXPECT_EQ(s.origin[0], 1.0);
  // No angle was given, so the cluster starts unrotated: the identity quaternion, with its scalar
  // part last.
  EXPECT_EQ(s.quaternion[3], 1.0);
  // The open-ended law lasts to the end of the run.
  EXPECT_EQ(static_cast<const movement_law_t*>(global_array_at(&c->movement.laws, 0))->t1, 5.0);

  // The centre of gravity alone does not move a cluster.
  ASSERT_EQ(parse("--uns -name heavy -prefix x -dof.center.of.gravity 0 1 0"), 1) << err_;
  EXPECT_NE(last()->movement.ismovement, LG_TRUE);

  // A moving cluster the scheme cannot carry stays registered, but the line fails.
  g_convection_jacobian = static_cast<convection_jacobian_e>(2);
  EXPECT_EQ(parse("--uns -name slow -prefix x -dof.velocity.motion 1 0 0"), 0);
  EXPECT_STREQ(last()->name, "slow");
  EXPECT_NE(err_.find("grid movement not supported with selected convection jacobians"), std::string::npos) << err_;
  // Put back before the next line, so that the missing dual time is the only thing wrong with it.
  g_convection_jacobian = static_cast<convection_jacobian_e>(0);
  g_dual_time = 0;
  EXPECT_EQ(parse("--uns -name late -prefix x -dof.velocity.motion 1 0 0"), 0);
  EXPECT_NE(err_.find("grid movement requires dual time"), std::string::npos) << err_;

  // A malformed law fails the line before anything is added.
  const std::uint32_t before = cluster_count_of(PARALLEL_ALL);
  EXPECT_EQ(parse("--uns -name bad -prefix x -dof.angular.roll.rate.motion grad 1"), 0);
  EXPECT_NE(err_.find("wrong rotational rate units"), std::string::npos) << err_;
  EXPECT_EQ(cluster_count_of(PARALLEL_ALL), before);
  // These settings are global; they are cleared so that a later test doesn't start with a run
  // length from here.
  g_steps = 0;
  g_dt = 0.0;
}

// "-save.path" is a prefix for every writer: the converted grid is kept in
// the folder the prefix writes into, under the grid's own name.
TEST_F(UnsLines, ConvertedGridsGoToTheFolderOfTheSavePath)
{
  fs::create_directories(dir_ + "/out");
  // The folder is the save path up to and including its last '/'. What follows, such as "case_",
  // must not show up in the name of the converted grid.
  const struct {
    std::string save_path;
    std::string folder;  // where the converted grid must be
  } cases[] = {
      {dir_ + "/out/case_", dir_ + "/out/"},  // a prefix inside a folder
      {dir_ + "/out/", dir_ + "/out/"},       // the folder itself
      {dir_ + "/run_", dir_ + "/"},           // a prefix in the input's folder
  };
  std::uint32_t id = 10;
  for (const auto& c : cases) {
    // g_run holds a heap string that is released with free, so the new value is a strdup copy; a
    // pointer into c.save_path could not be freed on the next pass.
    std::free(g_run.save_path);
    g_run.save_path = strdup(c.save_path.c_str());
    // Ids and names may be used once, so every pass takes new ones: 11 with b11, then 12 and 13.
    ++id;
    ASSERT_EQ(parse("--uns -id " + std::to_string(id) + " -name b" + std::to_string(id) + " -prefix.starcd " + dir_ +
                    "/g"),
              1)
        << c.save_path << "\n" << err_;
    const std::string path = last()->path;
    // The path must go on with "g#" right after the folder, which rules out both a leftover file
    // prefix and a further subfolder.
    EXPECT_EQ(path.rfind(c.folder + "g#", 0), 0u) << c.save_path << " -> " << path;
    EXPECT_TRUE(fs::exists(path + ".rnk+32")) << path;
  }
}

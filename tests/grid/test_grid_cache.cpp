#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "core/global.h"
#include "grid/cluster.h"
#include "grid/convert2metis.h"
#include "grid/str2bin.h"
#include "grid/uns_signature.h"
#include "grid_files.h"
#include "star_grid.h"
#include "support/run_command.h"

namespace fs = std::filesystem;
using star_test::shape_e;

namespace {

const char* const kProducts[] = {".vrt+32", ".cel+32", ".bnd+32", ".nam+32", ".fac+32",
                                 ".adj+32", ".cnv",    ".rnk+32"};

class GridCache : public testing::Test {
 protected:
  void SetUp() override
  {
    dir_ = kavex_test::make_temp_dir("cache");
    cluster_init();
    star_test::write(star_test::box(3, 2, 2, shape_e::hexa), dir_ + "/grid");
  }
  void TearDown() override
  {
    cluster_free();
    fs::remove_all(dir_);
  }

  struct call_t {
    std::string prefix;  // empty when the driver failed
    std::string out, err;
  };

  call_t run(std::uint32_t id, const char* save, int nparts, const char* name = "wing", const char* block = nullptr,
             const char* options = "")
  {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    char* p = convert2metis_full(id, (dir_ + "/grid").c_str(), name, save, nullptr, nparts, options,
                                 str2bin_convert_block, block, nullptr, uns_signature_star, 4, "star-cd");
    call_t c{p ? p : "", testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    std::free(p);
    return c;
  }

  std::vector<std::string> lines(const std::string& path) const
  {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  // Files of the directory whose names start with the text.
  std::vector<std::string> starting_with(const std::string& dir, const std::string& start) const
  {
    std::vector<std::string> out;
    for (const auto& n : kavex_test::list_dir(dir))
      if (n.rfind(start, 0) == 0) out.push_back(n);
    return out;
  }

  std::string dir_;
};

ino_t inode(const std::string& path)
{
  struct stat st{};
  stat(path.c_str(), &st);
  return st.st_ino;
}

}  // namespace

TEST_F(GridCache, SecondRunFindsTheConvertedGrid)
{
  const call_t first = run(1, nullptr, 2);
  ASSERT_FALSE(first.prefix.empty()) << first.err;
  EXPECT_NE(first.out.find("calculating crc of: " + dir_ + "/grid"), std::string::npos);
  EXPECT_NE(first.out.find("converting from star-cd to kavex-ranks"), std::string::npos);
  for (const char* s : kProducts) EXPECT_TRUE(fs::exists(first.prefix + s)) << s;
  const std::string rnk = kavex_test::read_file(first.prefix + ".rnk+32");
  EXPECT_EQ(grid_test::words(first.prefix + ".rnk+32")[0], 2u);

  // The product lies beside the input under a UUID key registered for the id.
  char key[CLUSTER_NAME_SIZE];
  ASSERT_NE(cluster_name_get(1, key), nullptr);
  EXPECT_EQ(std::strlen(key), 36u);
  EXPECT_EQ(first.prefix, dir_ + "/grid#" + key + "~2~wing");
  EXPECT_EQ(lines(dir_ + "/grid#" + key + "~2~grid-breadcrumbs"), std::vector<std::string>{first.prefix});
  const auto shortcuts = starting_with(dir_, "grid#");
  int pairs = 0;
  for (const auto& n : shortcuts)
    if (n.find("~shortcut-signature") != std::string::npos) {
      const auto l = lines(dir_ + "/" + n);
      ASSERT_EQ(l.size(), 1u);
      EXPECT_EQ(l[0].substr(l[0].find(' ') + 1), key);
      ++pairs;
    }
  EXPECT_EQ(pairs, 1);
  // Nothing staged is left behind.
  for (const auto& n : kavex_test::list_dir(dir_)) EXPECT_EQ(n.find("~part"), std::string::npos) << n;

  const call_t second = run(2, nullptr, 2);
  EXPECT_EQ(second.prefix, first.prefix);
  EXPECT_NE(second.out.find("calculating crc of:"), std::string::npos);
  EXPECT_EQ(second.out.find("converting from"), std::string::npos);
  EXPECT_EQ(second.out.find("hard copying"), std::string::npos);
  EXPECT_EQ(lines(dir_ + "/grid#" + key + "~2~grid-breadcrumbs").size(), 1u);
  EXPECT_EQ(kavex_test::read_file(first.prefix + ".rnk+32"), rnk);
}

TEST_F(GridCache, OtherSaveDirectoryLinksTheCopy)
{
  const call_t first = run(1, nullptr, 2);
  ASSERT_FALSE(first.prefix.empty());
  const std::string save = dir_ + "/save";
  fs::create_directory(save);
  const call_t second = run(2, save.c_str(), 2);
  ASSERT_FALSE(second.prefix.empty()) << second.err;
  EXPECT_EQ(second.prefix.rfind(save + "/grid#", 0), 0u);
  EXPECT_NE(second.out.find("hard copying from star-cd binary files from folder: " + first.prefix), std::string::npos);
  EXPECT_EQ(second.out.find("converting from"), std::string::npos);
  for (const char* s : kProducts) EXPECT_EQ(inode(second.prefix + s), inode(first.prefix + s)) << s;
  char key[CLUSTER_NAME_SIZE];
  ASSERT_NE(cluster_name_get(2, key), nullptr);
  EXPECT_EQ(lines(dir_ + "/grid#" + key + "~2~grid-breadcrumbs"),
            (std::vector<std::string>{first.prefix, second.prefix}));
  // Renamed cluster: found through the breadcrumbs, linked under the new name.
  const call_t renamed = run(3, save.c_str(), 2, "flap");
  EXPECT_EQ(renamed.prefix, save + "/grid#" + key + "~2~flap");
  EXPECT_EQ(renamed.out.find("converting from"), std::string::npos);
  // Once linked, the save directory's copy is used as it is.
  const call_t again = run(4, save.c_str(), 2);
  EXPECT_EQ(again.prefix, second.prefix);
  EXPECT_EQ(again.out.find("hard copying"), std::string::npos) << again.out;
  EXPECT_EQ(lines(dir_ + "/grid#" + key + "~2~grid-breadcrumbs").size(), 3u);
}

// The same save directory written another way ("save/" and "save") names
// the same files: the copy is used as it is, neither linked onto itself nor
// damaged.
TEST_F(GridCache, SameDirectorySpelledOtherwiseUsesTheCopy)
{
  const std::string save = dir_ + "/save";
  fs::create_directory(save);
  const call_t first = run(1, (save + "/").c_str(), 2);
  ASSERT_FALSE(first.prefix.empty()) << first.err;
  const std::string rnk = kavex_test::read_file(first.prefix + ".rnk+32");
  for (const char* spelling : {"", "/.", "/"}) {
    const call_t again = run(2, (save + spelling).c_str(), 2);
    ASSERT_FALSE(again.prefix.empty()) << spelling << ": " << again.err;
    EXPECT_EQ(again.out.find("converting from"), std::string::npos) << spelling;
    for (const char* s : kProducts) EXPECT_TRUE(fs::exists(again.prefix + s)) << spelling << s;
    EXPECT_EQ(kavex_test::read_file(again.prefix + ".rnk+32"), rnk) << spelling;
  }
  // Nothing half-linked is left beside the products.
  for (const auto& n : kavex_test::list_dir(save)) EXPECT_EQ(n.find(".link~"), std::string::npos) << n;
  const call_t last = run(3, save.c_str(), 2);
  EXPECT_EQ(last.out.find("converting from"), std::string::npos);
}

// Grids in a directory where no record can be written (here: the shortcut
// record's name is taken by a directory) are still found again through the
// records kept in the save directory.
TEST_F(GridCache, RecordsFallBackToTheSaveDirectory)
{
  char text[UNS_SIGNATURE_SIZE], crc[16];
  ASSERT_EQ(uns_signature_star(text, (dir_ + "/grid").c_str(), 4), 1);
  uns_signature_string(crc, text);
  fs::create_directory(dir_ + "/grid#" + crc + "~shortcut-signature");
  const std::string save = dir_ + "/save";
  fs::create_directory(save);
  const call_t first = run(1, save.c_str(), 2);
  ASSERT_FALSE(first.prefix.empty()) << first.err;
  EXPECT_NE(first.out.find("converting from"), std::string::npos);
  const call_t second = run(2, save.c_str(), 2);
  EXPECT_EQ(second.prefix, first.prefix);
  EXPECT_EQ(second.out.find("converting from"), std::string::npos) << second.out;
  int sets = 0;
  for (const auto& n : kavex_test::list_dir(save)) sets += n.size() > 7 && n.substr(n.size() - 7) == ".rnk+32";
  EXPECT_EQ(sets, 1);
}

TEST_F(GridCache, LinksAcrossFileSystemsFallBackToCopies)
{
  struct stat here{}, shm{};
  if (stat(dir_.c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
    GTEST_SKIP() << "no second file system";
  const call_t first = run(1, nullptr, 2);
  ASSERT_FALSE(first.prefix.empty());
  char pattern[] = "/dev/shm/kavex-cache-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const call_t second = run(2, pattern, 2);
  ASSERT_FALSE(second.prefix.empty()) << second.err;
  for (const char* s : kProducts)
    EXPECT_EQ(kavex_test::read_file(second.prefix + s), kavex_test::read_file(first.prefix + s)) << s;
  // The copies serve the next run without being copied again.
  const call_t third = run(3, pattern, 2);
  EXPECT_EQ(third.prefix, second.prefix);
  EXPECT_EQ(third.out.find("hard copying"), std::string::npos) << third.out;
  fs::remove_all(pattern);
}

TEST_F(GridCache, PartCountAndChangedInputConvertAnew)
{
  const call_t two = run(1, nullptr, 2);
  const call_t three = run(2, nullptr, 3);
  ASSERT_FALSE(three.prefix.empty());
  EXPECT_NE(three.out.find("converting from"), std::string::npos);
  char k1[CLUSTER_NAME_SIZE], k2[CLUSTER_NAME_SIZE];
  ASSERT_NE(cluster_name_get(1, k1), nullptr);
  ASSERT_NE(cluster_name_get(2, k2), nullptr);
  EXPECT_STREQ(k1, k2);  // one shortcut pair serves every part count
  EXPECT_EQ(grid_test::words(three.prefix + ".rnk+32")[0], 3u);

  star_test::write(star_test::box(3, 2, 3, shape_e::hexa), dir_ + "/grid");
  const call_t changed = run(3, nullptr, 2);
  ASSERT_FALSE(changed.prefix.empty());
  EXPECT_NE(changed.out.find("converting from"), std::string::npos);
  EXPECT_NE(changed.prefix, two.prefix);
  EXPECT_EQ(grid_test::load(changed.prefix).cel.size(), 18u);

  // Another block changes the key as well.
  const call_t block = run(4, nullptr, 2, "wing", "1");
  EXPECT_NE(block.out.find("converting from"), std::string::npos);
  EXPECT_NE(block.prefix, changed.prefix);
}

TEST_F(GridCache, FailedConversionLeavesNothingToAdopt)
{
  // A partitioning that fails after the conversion (wrong METIS option).
  const call_t bad = run(1, nullptr, 2, "wing", nullptr, "a b c d -bogus");
  EXPECT_TRUE(bad.prefix.empty());
  EXPECT_NE(bad.err.find("metis options: unknwon option"), std::string::npos) << bad.err;
  EXPECT_TRUE(starting_with(dir_, "grid#").size() == 0 ||
              [&] {
                for (const auto& n : starting_with(dir_, "grid#"))
                  if (n.find("+32") != std::string::npos || n.find(".cnv") != std::string::npos) return false;
                return true;
              }());
  // A converter failure (no such block) as well.
  const call_t missing = run(2, nullptr, 2, "wing", "7");
  EXPECT_TRUE(missing.prefix.empty());
  for (const auto& n : kavex_test::list_dir(dir_)) {
    EXPECT_EQ(n.find("+32"), std::string::npos) << n;
    EXPECT_EQ(n.find("breadcrumbs"), std::string::npos) << n;
  }

  // A half-published set (no partition file) is not adopted: converted again.
  const call_t good = run(3, nullptr, 2);
  ASSERT_FALSE(good.prefix.empty());
  fs::remove(good.prefix + ".rnk+32");
  { std::ofstream(good.prefix + ".cel+32", std::ios::trunc) << "x"; }
  const call_t again = run(4, nullptr, 2);
  EXPECT_EQ(again.prefix, good.prefix);
  EXPECT_NE(again.out.find("converting from"), std::string::npos);
  EXPECT_EQ(grid_test::load(again.prefix).cel.size(), 12u);
}

TEST_F(GridCache, NamesThatLeaveTheCacheAreRefused)
{
  for (const char* name : {"a/b", "..", "x..y", ""}) {
    const call_t c = run(1, nullptr, 2, name);
    EXPECT_TRUE(c.prefix.empty()) << name;
    EXPECT_NE(c.err.find("not a valid name for a grid cache"), std::string::npos) << c.err;
  }
  const call_t c = run(1, nullptr, 2, "wing", "../1");
  EXPECT_TRUE(c.prefix.empty());
  EXPECT_TRUE(starting_with(dir_, "grid#").empty());
}

TEST_F(GridCache, SerialAndSectionedSignaturesKeySeparately)
{
  const call_t sectioned = run(1, nullptr, 1);
  testing::internal::CaptureStdout();
  char* p = convert2metis_full(2, (dir_ + "/grid").c_str(), "wing", nullptr, nullptr, 1, "", str2bin_convert_block,
                               nullptr, nullptr, uns_signature_star_serial, 4, "star-cd");
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(p, nullptr);
  EXPECT_NE(std::string(p), sectioned.prefix);
  EXPECT_NE(out.find("converting from"), std::string::npos);
  std::free(p);
}

namespace {

// A conversion killed while it writes its staged set: a child process
// converts into the staged prefix it would publish from and is killed
// before it publishes. Returns the child's pid.
pid_t killed_conversion(const std::string& input, const std::string& target)
{
  const pid_t child = fork();
  if (child == 0) {
    const std::string staged = bin_files_staged(target, "part");
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(2);
    str2bin_convert(input.c_str(), staged.c_str());
    raise(SIGKILL);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

bool has_files_of(const std::vector<std::string>& names, const std::string& text)
{
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.find(text) != std::string::npos; });
}

}  // namespace

// A killed conversion leaves its staged set (about 100 MB at 512,000
// cells); the next conversion of the same grid removes it, and leaves the
// sets of processes still running alone.
TEST_F(GridCache, KilledConversionsLeaveNoStagedSetBehind)
{
  const struct {
    const char* what;
    std::function<int()> rerun;
    std::string target;  // the output the killed conversion was writing
  } cases[] = {
      {"grid cache", [&] { return run(1, nullptr, 2).prefix.empty() ? 0 : 1; }, dir_ + "/grid#some-key~2~wing"},
      {"converter mode",
       [&] {
         testing::internal::CaptureStdout();
         testing::internal::CaptureStderr();
         const int ok = bin_convert_and_partition(str2bin_convert, (dir_ + "/grid").c_str(), (dir_ + "/out").c_str(), 2, "");
         testing::internal::GetCapturedStdout();
         testing::internal::GetCapturedStderr();
         return ok;
       },
       dir_ + "/out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t dead = killed_conversion(dir_ + "/grid", c.target);
    const std::string dead_mark = "~part" + std::to_string(dead) + "@";
    ASSERT_TRUE(has_files_of(kavex_test::list_dir(dir_), dead_mark)) << "the killed conversion wrote nothing";
    // A set of another process that is running (the one that started the
    // test): not stale.
    char host[256] = "";
    gethostname(host, sizeof host);
    const std::string live = c.target + "~part" + std::to_string(getppid()) + "@" + host;
    { std::ofstream(live + ".vrt+32") << "x"; }
    ASSERT_EQ(c.rerun(), 1);
    const auto names = kavex_test::list_dir(dir_);
    EXPECT_FALSE(has_files_of(names, dead_mark));
    EXPECT_TRUE(fs::exists(live + ".vrt+32"));
    fs::remove(live + ".vrt+32");
  }
}

// Two first runs converting the same grid at the same time: one key and one
// copy remain, not a full copy per run.
TEST_F(GridCache, ConcurrentFirstConversionsKeepOneCopy)
{
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    if (child == 0) {
      close(go[1]);
      char byte;
      if (read(go[0], &byte, 1) < 0) _exit(2);  // both start when the pipe closes
      const call_t c = run(1, nullptr, 2);
      _exit(c.prefix.empty() ? 1 : 0);
    }
  }
  close(go[0]);
  close(go[1]);
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  int sets = 0, pairs = 0;
  for (const auto& n : kavex_test::list_dir(dir_)) {
    sets += n.size() > 7 && n.compare(n.size() - 7, 7, ".rnk+32") == 0;
    EXPECT_EQ(n.find("~part"), std::string::npos) << n;
    if (n.find("shortcut-signature") != std::string::npos) pairs += static_cast<int>(lines(dir_ + "/" + n).size());
  }
  EXPECT_EQ(sets, 1);
  EXPECT_EQ(pairs, 1);
  // A third run finds that copy.
  const call_t third = run(2, nullptr, 2);
  EXPECT_EQ(third.out.find("converting from"), std::string::npos) << third.out;
}

// The records are appended to; a link planted under a record's name would
// have the program append to a file of someone else's choosing.
TEST_F(GridCache, RecordsAreNeverWrittenThroughLinks)
{
  const call_t first = run(1, nullptr, 2);
  ASSERT_FALSE(first.prefix.empty()) << first.err;
  std::vector<std::string> records;
  for (const auto& n : kavex_test::list_dir(dir_))
    if (n.find("~grid-breadcrumbs") != std::string::npos || n.find("~shortcut-signature") != std::string::npos)
      records.push_back(n);
  ASSERT_EQ(records.size(), 2u);
  // Each record becomes a link to a file holding its text.
  for (const auto& n : records) {
    const std::string victim = dir_ + "/victim-" + n;
    fs::rename(dir_ + "/" + n, victim);
    fs::create_symlink(victim, dir_ + "/" + n);
  }
  std::map<std::string, std::string> before;
  for (const auto& n : records) before[n] = kavex_test::read_file(dir_ + "/victim-" + n);
  // A run with another save directory links the copy and records it.
  const std::string save = dir_ + "/save";
  fs::create_directory(save);
  const call_t second = run(2, save.c_str(), 2);
  ASSERT_FALSE(second.prefix.empty()) << second.err;
  // A changed part count converts anew under the same key.
  const call_t third = run(3, save.c_str(), 3);
  ASSERT_FALSE(third.prefix.empty()) << third.err;
  for (const auto& n : records) {
    EXPECT_TRUE(fs::is_symlink(dir_ + "/" + n)) << n;
    EXPECT_EQ(kavex_test::read_file(dir_ + "/victim-" + n), before[n]) << n;
  }
}

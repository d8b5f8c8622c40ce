// Debug buffers: saved, loaded and compared; never written through a link
// planted under their predictable names; never overrunning the caller.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/global.h"
#include "core/parallel_exchange.h"
#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

class BuffersTest : public testing::Test {
 protected:
  void SetUp() override
  {
    dir_ = fs::absolute(kavex_test::make_temp_dir("buffers")).string() + "/";
    g_run.save_path = strdup(dir_.c_str());
  }
  void TearDown() override
  {
    std::free(g_run.save_path);
    g_run.save_path = nullptr;
    fs::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(BuffersTest, SavedBuffersLoadAndVerify)
{
  const std::uint32_t data[4] = {1, 2, 3, 0xFFFFFFFF};
  save_buffers(1, 2, data, sizeof data[0], 4, 3);
  EXPECT_TRUE(fs::is_regular_file(dir_ + "mpi-1-2-3.bin"));
  EXPECT_EQ(fs::file_size(dir_ + "mpi-1-2-3.bin"), sizeof data);
  std::uint32_t back[4] = {};
  EXPECT_EQ(load_buffers(1, 2, back, sizeof back[0], 4, 3), 4u);
  EXPECT_EQ(back[3], 0xFFFFFFFFu);
  verify_buffers(1, 2, data, sizeof data[0], 4, 3);
  // Saving again replaces the file.
  save_buffers(1, 2, data, sizeof data[0], 2, 3);
  EXPECT_EQ(load_buffers(1, 2, back, sizeof back[0], 4, 3), 2u);
}

TEST_F(BuffersTest, PlantedLinksAreNotFollowed)
{
  const std::string victim = dir_ + "victim";
  std::ofstream(victim) << "precious";
  fs::create_symlink(victim, dir_ + "mpi-4-5-6.bin");
  const double data[2] = {1.0, 2.0};
  save_buffers(4, 5, data, sizeof data[0], 2, 6);
  EXPECT_EQ(kavex_test::read_file(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(dir_ + "mpi-4-5-6.bin"));
  EXPECT_EQ(fs::file_size(dir_ + "mpi-4-5-6.bin"), sizeof data);
}

TEST_F(BuffersTest, WithoutASavePathTheFilesGoToTmp)
{
  std::free(g_run.save_path);
  g_run.save_path = nullptr;
  const int key = static_cast<int>(getpid());
  char* path = parallel_buffer_path(key, 7, 8);
  EXPECT_EQ(std::string(path), "/tmp/mpi-" + std::to_string(key) + "-7-8.bin");
  const std::string victim = dir_ + "victim";
  std::ofstream(victim) << "precious";
  fs::remove(path);
  fs::create_symlink(victim, path);
  const std::int32_t data[1] = {5};
  save_buffers(key, 7, data, sizeof data[0], 1, 8);
  EXPECT_EQ(kavex_test::read_file(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(path));
  fs::remove(path);
  std::free(path);
}

// The "threadsafe" style runs each death test in a new process that starts
// the test over and dies in it: that process works in the folder of the
// parent's, found by its fixed name, which the parent removes at the end.
class BuffersDeathTest : public BuffersTest {
 protected:
  void SetUp() override
  {
    dir_ = fs::absolute("tmp-buffers-death").string() + "/";
    fs::create_directories(dir_);
    g_run.save_path = strdup(dir_.c_str());
  }
};

TEST_F(BuffersDeathTest, ProblemsStopTheRun)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::uint32_t data[4] = {1, 2, 3, 4};
  save_buffers(9, 9, data, sizeof data[0], 4, 9);
  std::uint32_t small[3];
  EXPECT_DEATH(load_buffers(9, 9, small, sizeof small[0], 3, 9), "larger than the buffer");
  std::uint8_t wide[32];
  EXPECT_DEATH(load_buffers(9, 9, wide, 16, 2, 9), "size <= 8");
  EXPECT_DEATH(load_buffers(9, 9, small, sizeof small[0], 3, 10), "Error opening file \\(rb\\)");
  EXPECT_DEATH(verify_buffers(9, 9, data, sizeof data[0], 3, 9), "incorrrect file size comparing to MPI");
  EXPECT_DEATH(verify_buffers(9, 9, data, sizeof data[0], 5, 9), "Error reading file");
  const std::uint32_t other[4] = {1, 2, 30, 4};
  EXPECT_DEATH(verify_buffers(9, 9, other, sizeof other[0], 4, 9),
               "incorrrect file buffer comparing to MPI.*\\(mpi\\)     30 <==>      3 \\(file\\)");
  // Element sizes below four bytes list only the words inside the buffer.
  const std::uint8_t bytes[16] = {1};
  EXPECT_DEATH(verify_buffers(9, 9, bytes, 1, 16, 9), "\\(mpi\\)      1 <==>      1 \\(file\\)");
}

}  // namespace

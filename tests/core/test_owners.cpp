// Owners of communicators, requests and files, against the real MPI library
// and the real C library.
#include <gtest/gtest.h>
#include <mpi.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/file.h"
#include "core/parallel.h"
#include "core/parallel_exchange.h"
#include "core/parallel_owner.h"

namespace {

// MPI calls an attribute's delete function when the communicator carrying it
// is freed: the test sees the free through it.
int g_freed = 0;
int count_free(MPI_Comm, int, void*, void*)
{
  ++g_freed;
  return MPI_SUCCESS;
}

class freed_marker {
 public:
  freed_marker() { MPI_Comm_create_keyval(MPI_COMM_NULL_COPY_FN, count_free, &keyval_, nullptr); }
  ~freed_marker() { MPI_Comm_free_keyval(&keyval_); }
  void mark(MPI_Comm comm) const { MPI_Comm_set_attr(comm, keyval_, nullptr); }

 private:
  int keyval_ = MPI_KEYVAL_INVALID;
};

// A communicator of the world's even or odd ranks, marked.
mpi_comm_owner_t split_by_parity(const freed_marker& marker)
{
  mpi_comm_owner_t owner;
  EXPECT_EQ(MPI_Comm_split(MPI_COMM_WORLD, g_world_rank % 2, g_world_rank, owner.replace()), MPI_SUCCESS);
  marker.mark(owner.get());
  return owner;
}

std::string scratch_path(const char* name)
{
  return (std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()) + "-" +
                                                    std::to_string(g_world_rank)))
      .string();
}

bool descriptor_open(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

}  // namespace

TEST(CommOwner, FreesItsCommunicatorOnceWhetherByFreeOrByScope)
{
  freed_marker marker;
  g_freed = 0;
  {
    mpi_comm_owner_t owner = split_by_parity(marker);
    int size = 0;
    ASSERT_EQ(MPI_Comm_size(owner.get(), &size), MPI_SUCCESS);
    EXPECT_EQ(size, (g_world_size + 1 - g_world_rank % 2) / 2);
    EXPECT_EQ(g_freed, 0);
  }
  EXPECT_EQ(g_freed, 1);

  mpi_comm_owner_t owner = split_by_parity(marker);
  mpi_comm_owner_t moved = std::move(owner);
  EXPECT_EQ(owner.get(), MPI_COMM_NULL);
  ASSERT_EQ(moved.free(), 1);
  EXPECT_EQ(g_freed, 2);
  EXPECT_EQ(moved.get(), MPI_COMM_NULL);
  EXPECT_EQ(moved.free(), 1);  // nothing left to free
  EXPECT_EQ(g_freed, 2);

  // Assigning over a held communicator frees it; release hands one over.
  mpi_comm_owner_t first = split_by_parity(marker);
  first = split_by_parity(marker);
  EXPECT_EQ(g_freed, 3);
  MPI_Comm mine = first.release();
  EXPECT_EQ(first.get(), MPI_COMM_NULL);
  ASSERT_EQ(MPI_Comm_free(&mine), MPI_SUCCESS);
  EXPECT_EQ(g_freed, 4);
}

TEST(Requests, LeavingScopeCompletesThePendingTransfers)
{
  const int next = (g_world_rank + 1) % g_world_size;
  const int prev = (g_world_rank + g_world_size - 1) % g_world_size;
  std::vector<double> out(64, g_world_rank + 0.5), in(64, -1.0);
  {
    mpi_requests_t requests;
    requests.pending.resize(2, MPI_REQUEST_NULL);
    ASSERT_EQ(MPI_Irecv(in.data(), 64, MPI_DOUBLE, prev, 31, MPI_COMM_WORLD, &requests.pending[0]), MPI_SUCCESS);
    ASSERT_EQ(MPI_Isend(out.data(), 64, MPI_DOUBLE, next, 31, MPI_COMM_WORLD, &requests.pending[1]), MPI_SUCCESS);
    mpi_requests_t moved = std::move(requests);
    EXPECT_TRUE(requests.pending.empty());
    EXPECT_EQ(moved.pending.size(), 2u);
  }
  for (double v : in) ASSERT_EQ(v, prev + 0.5);

  // The explicit wait completes them and leaves nothing for the destructor.
  mpi_requests_t requests;
  requests.pending.resize(2, MPI_REQUEST_NULL);
  ASSERT_EQ(MPI_Irecv(in.data(), 64, MPI_DOUBLE, next, 32, MPI_COMM_WORLD, &requests.pending[0]), MPI_SUCCESS);
  ASSERT_EQ(MPI_Isend(out.data(), 64, MPI_DOUBLE, prev, 32, MPI_COMM_WORLD, &requests.pending[1]), MPI_SUCCESS);
  ASSERT_EQ(mpi_wait_all(&requests), 1);
  EXPECT_TRUE(requests.pending.empty());
  for (double v : in) ASSERT_EQ(v, next + 0.5);
}

TEST(FileOwner, CloseReportsWhetherTheDataReachedTheFile)
{
  const std::string path = scratch_path("kavex-owner");
  {
    file_stream_owner_t file(std::fopen(path.c_str(), "w"), path);
    ASSERT_TRUE(file);
    ASSERT_GT(std::fputs("closed by the owner\n", file.get()), 0);
    EXPECT_EQ(file.close(), 1);
    EXPECT_FALSE(file);
    EXPECT_EQ(file.close(), 1);  // nothing left to close
  }
  std::ifstream written(path);
  std::string line;
  std::getline(written, line);
  EXPECT_EQ(line, "closed by the owner");
  std::filesystem::remove(path);

  // A full device takes the write into the buffer and refuses it at close.
  file_stream_owner_t full(std::fopen("/dev/full", "w"), "/dev/full");
  ASSERT_TRUE(full);
  ASSERT_GT(std::fputs("lost", full.get()), 0);
  EXPECT_EQ(full.close(), 0);

  // The typed stream closes through its own checked close.
  file_owner_t typed(file_open_write("/dev/full", FILE_ASCII, 4, 8, 0), "/dev/full");
  ASSERT_TRUE(typed);
  ASSERT_EQ(file_write_text(typed.get(), "lost"), 1);
  EXPECT_EQ(typed.close(), 0);
}

TEST(FileOwner, ScopeClosesMoveTransfersReleaseHandsOver)
{
  const std::string path = scratch_path("kavex-owner-scope");
  int fd = -1;
  {
    file_stream_owner_t file(std::fopen(path.c_str(), "w"), path);
    ASSERT_TRUE(file);
    fd = fileno(file.get());
    file_stream_owner_t moved = std::move(file);
    EXPECT_FALSE(file);
    EXPECT_TRUE(descriptor_open(fd));
  }
  EXPECT_FALSE(descriptor_open(fd));

  file_stream_owner_t file(std::fopen(path.c_str(), "r"), path);
  ASSERT_TRUE(file);
  std::FILE* mine = file.release();
  EXPECT_FALSE(file);
  fd = fileno(mine);
  EXPECT_TRUE(descriptor_open(fd));
  EXPECT_EQ(std::fclose(mine), 0);
  std::filesystem::remove(path);
}

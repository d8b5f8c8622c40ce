/*
 * Ties the life of a communicator to one object, with MPI_COMM_NULL as the empty state. Moving or
 * releasing empties the source, so a handle is not freed twice. Replacement, move assignment and
 * destruction all go through free().
 */
#include "core/parallel_owner.h"

#include <utility>

#include "core/kavex.h"
#include "core/log.h"

namespace {

bool predefined(MPI_Comm comm) { return comm == MPI_COMM_WORLD || comm == MPI_COMM_SELF; }

bool mpi_finalized()
{
  int finalized = 0;
  MPI_Finalized(&finalized);
  return finalized != 0;
}

}  // namespace

mpi_comm_owner_t::mpi_comm_owner_t(MPI_Comm comm) : comm_(comm)
{
  kavex_assert_msg(!predefined(comm), "a predefined communicator is never owned");
}

mpi_comm_owner_t::mpi_comm_owner_t(mpi_comm_owner_t&& other) noexcept
    : comm_(std::exchange(other.comm_, MPI_COMM_NULL))
{
}

mpi_comm_owner_t& mpi_comm_owner_t::operator=(mpi_comm_owner_t&& other) noexcept
{
  if (this != &other) {
    (void)free();
    comm_ = std::exchange(other.comm_, MPI_COMM_NULL);
  }
  return *this;
}

mpi_comm_owner_t::~mpi_comm_owner_t() { (void)free(); }

MPI_Comm* mpi_comm_owner_t::replace()
{
  (void)free();
  return &comm_;
}

MPI_Comm mpi_comm_owner_t::release() { return std::exchange(comm_, MPI_COMM_NULL); }

int mpi_comm_owner_t::free()
{
  if (comm_ == MPI_COMM_NULL) return 1;
  kavex_assert_msg(!predefined(comm_), "a predefined communicator is never owned");
  // MPI_Comm_free may not be called after finalisation, so the handle is just forgotten.
  if (mpi_finalized()) {
    comm_ = MPI_COMM_NULL;
    return 1;
  }
  if (MPI_Comm_free(&comm_) != MPI_SUCCESS) {
    // Forgotten after a failure too, so the destructor does not try again.
    comm_ = MPI_COMM_NULL;
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 42, "MPI_Comm_free");
    return 0;
  }
  return 1;
}

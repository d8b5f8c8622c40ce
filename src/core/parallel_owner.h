#pragma once
// Owner of an MPI communicator that this program created (by a split, a
// duplicate or a create). Move-only. free() frees it at once and returns 1
// when MPI_Comm_free succeeded; the destructor frees a communicator still
// held and reports a failure (message 42). A predefined communicator
// (MPI_COMM_WORLD, MPI_COMM_SELF) is never owned, and nothing is freed once
// MPI has been finalised. release() hands the communicator over unfreed.
#include <mpi.h>

class mpi_comm_owner_t {
 public:
  mpi_comm_owner_t() = default;
  explicit mpi_comm_owner_t(MPI_Comm comm);
  mpi_comm_owner_t(const mpi_comm_owner_t&) = delete;
  mpi_comm_owner_t& operator=(const mpi_comm_owner_t&) = delete;
  mpi_comm_owner_t(mpi_comm_owner_t&& other) noexcept;
  mpi_comm_owner_t& operator=(mpi_comm_owner_t&& other) noexcept;
  ~mpi_comm_owner_t();

  MPI_Comm get() const { return comm_; }
  // The address MPI_Comm_split and its kin write the new communicator to;
  // frees the one held first.
  MPI_Comm* replace();
  [[nodiscard]] MPI_Comm release();
  [[nodiscard]] int free();

 private:
  MPI_Comm comm_ = MPI_COMM_NULL;
};

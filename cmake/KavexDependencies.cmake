# Every library Kavex links comes from the system's packages (scripts/install-deps).
# A missing one stops the configure step with the package that provides it.
find_package(PkgConfig REQUIRED)

function(kavex_require found what package)
  if(NOT ${found})
    message(FATAL_ERROR "Kavex needs ${what}: install the Debian package '${package}' (make test runs scripts/install-deps).")
  endif()
endfunction()

find_package(MPI COMPONENTS C CXX)
kavex_require(MPI_FOUND "MPI" "libopenmpi-dev")

pkg_check_modules(PETSC IMPORTED_TARGET PETSc)
kavex_require(PETSC_FOUND "PETSc" "petsc-dev")

find_path(METIS_INCLUDE_DIR metis.h)
find_library(METIS_LIBRARY metis)
kavex_require(METIS_LIBRARY "METIS" "libmetis-dev")

find_path(CGNS_INCLUDE_DIR cgnslib.h)
find_library(CGNS_LIBRARY cgns)
kavex_require(CGNS_LIBRARY "CGNS" "libcgns-dev")

set(HDF5_PREFER_PARALLEL TRUE)
find_package(HDF5 COMPONENTS C)
kavex_require(HDF5_FOUND "HDF5" "libhdf5-dev")

find_package(ZLIB)
kavex_require(ZLIB_FOUND "zlib" "zlib1g-dev")

find_library(UUID_LIBRARY uuid)
kavex_require(UUID_LIBRARY "libuuid" "uuid-dev")

find_package(SUNDIALS CONFIG QUIET)
find_library(SUNDIALS_CVODES_LIBRARY sundials_cvodes)
kavex_require(SUNDIALS_CVODES_LIBRARY "SUNDIALS" "libsundials-dev")

find_package(yaml-cpp CONFIG QUIET)
kavex_require(yaml-cpp_FOUND "yaml-cpp" "libyaml-cpp-dev")
find_package(fmt CONFIG QUIET)
kavex_require(fmt_FOUND "fmt" "libfmt-dev")
find_path(EIGEN3_INCLUDE_DIR Eigen/Dense PATH_SUFFIXES eigen3)
kavex_require(EIGEN3_INCLUDE_DIR "Eigen" "libeigen3-dev")
find_package(Boost CONFIG QUIET)
kavex_require(Boost_FOUND "Boost" "libboost-dev")

find_package(Threads REQUIRED)

add_library(kavex_deps INTERFACE)
add_library(kavex::deps ALIAS kavex_deps)
target_include_directories(kavex_deps SYSTEM INTERFACE
  ${METIS_INCLUDE_DIR} ${CGNS_INCLUDE_DIR} ${HDF5_INCLUDE_DIRS})
target_link_libraries(kavex_deps INTERFACE
  PkgConfig::PETSC MPI::MPI_CXX MPI::MPI_C
  ${CGNS_LIBRARY} ${HDF5_C_LIBRARIES} ${METIS_LIBRARY} ZLIB::ZLIB ${UUID_LIBRARY}
  Threads::Threads ${CMAKE_DL_LIBS})

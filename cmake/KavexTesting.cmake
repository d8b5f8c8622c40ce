# Test registration. Every test carries the label of its src/ folder (ctest -L grid).
find_package(GTest REQUIRED)

# No binding: Open MPI binds runs of one or two ranks to the first cores,
# where every test of a shared machine would then queue.
set(KAVEX_MPIEXEC_ENV OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMPI_MCA_rmaps_base_oversubscribe=1
                      OMPI_MCA_hwloc_base_binding_policy=none)

# The sanitizer build's tests stop at the first report; the leaks of the
# libraries underneath (Open MPI, PETSc, HDF5) are suppressed, Kavex's own are
# reported (tests/sanitize/).
if(KAVEX_SANITIZE)
  set(KAVEX_SANITIZE_DIR ${CMAKE_SOURCE_DIR}/tests/sanitize)
  list(APPEND KAVEX_MPIEXEC_ENV
       ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_string_checks=1:check_initialization_order=1:fast_unwind_on_malloc=0:verify_asan_link_order=0
       LSAN_OPTIONS=suppressions=${KAVEX_SANITIZE_DIR}/lsan.supp:print_suppressions=0
       UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
endif()

# The sanitizers slow a test down up to about tenfold: in their build every
# time limit of a folder's tests is ten times as long, set once the folder's
# CMakeLists.txt has added them all.
function(kavex_scale_folder_timeouts)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t ${tests})
    get_test_property(${t} TIMEOUT limit)
    if(limit)
      math(EXPR limit "${limit} * 10")
      set_tests_properties(${t} PROPERTIES TIMEOUT ${limit})
    endif()
  endforeach()
endfunction()

function(kavex_sanitized_timeouts)
  get_property(scheduled DIRECTORY PROPERTY KAVEX_TIMEOUTS_SCHEDULED)
  if(NOT KAVEX_SANITIZE OR scheduled)
    return()
  endif()
  set_property(DIRECTORY PROPERTY KAVEX_TIMEOUTS_SCHEDULED 1)
  cmake_language(DEFER CALL kavex_scale_folder_timeouts)
endfunction()

# kavex_add_test(name LABEL folder SOURCES a.cpp ...): a serial GoogleTest binary.
function(kavex_add_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE kavexlib kavex_test_support kavex_test_registration GTest::gtest GTest::gtest_main
                        ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}" ENVIRONMENT "${KAVEX_MPIEXEC_ENV}"
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  kavex_sanitized_timeouts()
endfunction()

# kavex_add_mpi_test(name LABEL folder NP 1 2 4 SOURCES a.cpp ...): a GoogleTest binary
# started by mpiexec on each of the given rank counts; it fails when any rank fails.
function(kavex_add_mpi_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;NP;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE kavexlib kavex_test_support kavex_test_registration kavex_mpi_gtest_main
                        GTest::gtest ${T_LIBS})
  foreach(np ${T_NP})
    add_test(NAME ${name}_np${np}
             COMMAND ${MPIEXEC_EXECUTABLE} --oversubscribe ${MPIEXEC_NUMPROC_FLAG} ${np} $<TARGET_FILE:${name}>)
    set_tests_properties(${name}_np${np} PROPERTIES LABELS "${T_LABEL};mpi" PROCESSORS ${np}
                         ENVIRONMENT "${KAVEX_MPIEXEC_ENV}" TIMEOUT 300
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endforeach()
  kavex_sanitized_timeouts()
endfunction()

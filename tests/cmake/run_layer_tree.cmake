# cmake -DKAVEX_CMAKE_DIR=<cmake dir> -DTREE=<layer_tree> -DWORK=<scratch dir> -DGENERATOR=<generator>
#       -P run_layer_tree.cmake
#
# Builds the three-layer tree (it must build), then adds an upward include to
# a low-layer source and builds again: the build must fail naming that file
# and line. Removing the include again must let it build.
cmake_minimum_required(VERSION 3.22)
file(REMOVE_RECURSE ${WORK})
file(COPY ${TREE}/ DESTINATION ${WORK}/tree)
set(source ${WORK}/tree/src/low/low.cpp)
file(READ ${source} original)

function(build expect_success what)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build RESULT_VARIABLE result OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(expect_success AND NOT result EQUAL 0)
    message(FATAL_ERROR "${what}: the build failed:\n${out}\n${err}")
  elseif(NOT expect_success AND result EQUAL 0)
    message(FATAL_ERROR "${what}: the build succeeded")
  endif()
  set(build_output "${out}${err}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/tree -B ${WORK}/build -G ${GENERATOR}
                        -DKAVEX_CMAKE_DIR=${KAVEX_CMAKE_DIR} RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the layer tree does not configure")
endif()
build(TRUE "includes within the layers")

file(WRITE ${source} "${original}#include \"high/high.h\"\n")
build(FALSE "an include from low up to high")
string(REGEX MATCH "src/low/low.cpp:4: #include \"high/high.h\"" named "${build_output}")
if(NOT named)
  message(FATAL_ERROR "the failure does not name the file and line:\n${build_output}")
endif()
if(NOT build_output MATCHES "src/low may include only: low")
  message(FATAL_ERROR "the failure does not say what low may include:\n${build_output}")
endif()

file(WRITE ${source} "${original}")
build(TRUE "the upward include removed")
file(REMOVE_RECURSE ${WORK})

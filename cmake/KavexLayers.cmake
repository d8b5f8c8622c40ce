# Layers of the source tree. Each src/ folder is one static library,
# kavex_<folder>, declared with the folders it builds on:
#
#   kavex_library(<folder> [DEPS <folder>...] SOURCES <file>...)
#
# A folder may include its own headers and those of the folders it depends
# on, directly or through them. A build step checks every `#include "x/...`
# of the folder's sources against that set before the library compiles, and
# fails with the file and line of any include that reaches outside it (an
# include that runs upward in the layers). The step runs again whenever a
# source of the folder changes.

set(KAVEX_LAYER_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KavexCheckIncludes.cmake)

function(kavex_library folder)
  cmake_parse_arguments(L "" "" "DEPS;SOURCES" ${ARGN})
  set(target kavex_${folder})
  add_library(${target} STATIC ${L_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC kavex::deps)

  set(allowed ${folder})
  foreach(dep IN LISTS L_DEPS)
    get_property(known GLOBAL PROPERTY KAVEX_LAYER_${dep} SET)
    if(NOT known)
      message(FATAL_ERROR "kavex_library(${folder}): the folder '${dep}' it depends on is not declared yet; "
                          "declare the lower folders first.")
    endif()
    get_property(below GLOBAL PROPERTY KAVEX_LAYER_${dep})
    list(APPEND allowed ${below})
    target_link_libraries(${target} PUBLIC kavex_${dep})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY KAVEX_LAYER_${folder} ${allowed})
  set_property(GLOBAL APPEND PROPERTY KAVEX_LIBRARIES ${target})

  file(GLOB_RECURSE checked CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.inc)
  string(REPLACE ";" "," allowed_text "${allowed}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${folder}_includes.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DKAVEX_ROOT=${CMAKE_SOURCE_DIR} -DKAVEX_FOLDER=${folder}
            -DKAVEX_ALLOWED=${allowed_text} -DKAVEX_STAMP=${stamp} -P ${KAVEX_LAYER_CHECK_SCRIPT}
    DEPENDS ${checked} ${KAVEX_LAYER_CHECK_SCRIPT}
    COMMENT "Checking the includes of src/${folder}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()

# The libraries declared so far, lowest first.
function(kavex_libraries out)
  get_property(all GLOBAL PROPERTY KAVEX_LIBRARIES)
  set(${out} ${all} PARENT_SCOPE)
endfunction()

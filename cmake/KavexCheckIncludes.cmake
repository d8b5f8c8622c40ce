# cmake -DKAVEX_ROOT=<source dir> -DKAVEX_FOLDER=<folder> -DKAVEX_ALLOWED=<a,b,...> [-DKAVEX_STAMP=<file>]
#       -P KavexCheckIncludes.cmake
#
# Fails when a .h, .cpp or .inc file under src/<folder> includes "x/..." for a
# folder x outside the allowed ones, naming every such file and line; touches
# the stamp file when all includes are allowed.
cmake_minimum_required(VERSION 3.22)
string(REPLACE "," ";" allowed "${KAVEX_ALLOWED}")
set(dir ${KAVEX_ROOT}/src/${KAVEX_FOLDER})
file(GLOB_RECURSE files RELATIVE ${KAVEX_ROOT} ${dir}/*.h ${dir}/*.cpp ${dir}/*.inc)
list(SORT files)

set(include_regex "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z0-9_]+)/")
set(violations "")
foreach(file IN LISTS files)
  # Cheap first pass: the folders the file includes from at all.
  file(READ ${KAVEX_ROOT}/${file} text)
  string(REGEX MATCHALL "\n[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/" includes "\n${text}")
  set(outside FALSE)
  foreach(include IN LISTS includes)
    string(REGEX REPLACE ".*\"([A-Za-z0-9_]+)/$" "\\1" target "${include}")
    if(NOT target IN_LIST allowed)
      set(outside TRUE)
    endif()
  endforeach()
  if(NOT outside)
    continue()
  endif()
  # Second pass, only for an offending file: the line numbers. Backslashes,
  # brackets and semicolons would break CMake's list splitting, so they are
  # masked first.
  string(REPLACE "\\" "<backslash>" text "${text}")
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "${include_regex}")
      set(target "${CMAKE_MATCH_1}")
      if(NOT target IN_LIST allowed)
        string(STRIP "${line}" shown)
        string(APPEND violations "  ${file}:${number}: ${shown}\n")
      endif()
    endif()
  endforeach()
endforeach()

if(violations)
  string(REPLACE ";" ", " allowed_list "${allowed}")
  message(FATAL_ERROR
          "src/${KAVEX_FOLDER} includes a folder it does not depend on (an include that runs upward):\n"
          "${violations}"
          "src/${KAVEX_FOLDER} may include only: ${allowed_list}. Move what it needs down to a lower folder, "
          "or declare the dependency in src/${KAVEX_FOLDER}/CMakeLists.txt if the layers allow it.")
endif()
if(KAVEX_STAMP)
  file(TOUCH ${KAVEX_STAMP})
endif()

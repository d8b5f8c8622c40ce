# No function of four-lane values is compiled out of line: a four is passed in
# a register by the kernels' AVX2 forms and in memory by code built for the
# baseline, so a call between the two hands over garbage. The kernels with
# AVX2 forms force every function they call on lanes inline; their objects,
# built without optimisation (where nothing else is inlined), and the
# libraries of the build must define no such function.
#   cmake -DNM=nm -DFILES="a.o;libb.a" -P check_lanes_inlined.cmake
set(found "")
foreach(file ${FILES})
  execute_process(COMMAND ${NM} -C --defined-only ${file} OUTPUT_VARIABLE symbols RESULT_VARIABLE status
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} ${file}: ${errors}")
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  foreach(line ${lines})
    if(line MATCHES "^[0-9a-f]* [TtWw] .*__vector\\(4\\)")
      string(APPEND found "\n  ${file}: ${line}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "functions of four-lane values compiled out of line:${found}")
endif()
list(LENGTH FILES n)
message(STATUS "${n} files: no function of four-lane values out of line")

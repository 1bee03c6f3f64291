cmake_minimum_required(VERSION 3.22)
# Every window layout under ROOT compiles with uic without a warning: uic
# renames a widget whose name is taken, and code that reaches the name then
# reaches the wrong widget. The compiler's -Werror never sees uic's warnings.
#   cmake -DUIC=<uic> -DROOT=<tree> -P CheckForms.cmake
file(GLOB_RECURSE forms ${ROOT}/*.ui)
list(FILTER forms EXCLUDE REGEX "/build[^/]*/")
set(bad)
foreach(f ${forms})
  execute_process(COMMAND ${UIC} ${f} OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR err MATCHES "[Ww]arning")
    string(STRIP "${err}" err)
    list(APPEND bad "${f}: ${err}")
  endif()
endforeach()
list(LENGTH forms n)
if(n EQUAL 0)
  message(FATAL_ERROR "no window layouts under ${ROOT}")
endif()
if(bad)
  string(REPLACE ";" "\n  " text "${bad}")
  message(FATAL_ERROR "uic warns of these layouts:\n  ${text}")
endif()
message(STATUS "${n} layouts compile without a warning")

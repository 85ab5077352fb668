# cmake -DFILE=<binary> -DREADELF=<readelf> -P CheckRunPath.cmake
#
# Fails when the binary's library search path (RUNPATH or RPATH) has an entry that is empty or relative:
# the dynamic loader resolves such an entry against the current folder, so that a library placed where the
# program happens to be started would be loaded. Entries must be absolute or start with $ORIGIN.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${READELF} -d ${FILE} OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${FILE}: ${_err}")
endif()
string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\)[^[]*\\[[^]]*\\]" _entries "${_out}")
foreach(_entry IN LISTS _entries)
  string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" _path "${_entry}")
  message(STATUS "${FILE}: ${_path}")
  if(_path STREQUAL "" OR _path MATCHES "^:|::|:$")
    message(FATAL_ERROR "${FILE}: the library search path \"${_path}\" has an empty entry")
  endif()
  string(REPLACE ":" ";" _parts "${_path}")
  foreach(_part IN LISTS _parts)
    if(NOT _part MATCHES "^(/|\\$ORIGIN)")
      message(FATAL_ERROR "${FILE}: the library search path entry \"${_part}\" is relative")
    endif()
  endforeach()
endforeach()

# cmake -DSCRIPT=<scripts/register-modules> -DBUILD=<build tree> -DFOLDER=<scratch folder>
#       -DREGSVR=<korvel_regsvr> -DTEST_SERVER=<a test COM server> -P CheckRunMainRegistry.cmake
#
# The registration step of scripts/run-main, run into a scratch folder that already holds what an older
# build left there (a test server registered in the machine's hive, and the user's own hive): afterwards the
# machine's hives register the four shipped modules of the build and no test server (every one lives in
# the build's tests/ folder), and the user's hive keeps what it held.
cmake_minimum_required(VERSION 3.25)

# Stops with `what` and the text unless the text holds `part`.
function(_expect_holds text part what)
  string(FIND "${text}" "${part}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "${what}:\n${text}")
  endif()
endfunction()

file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
execute_process(COMMAND ${CMAKE_COMMAND} -E env KORVEL_REGISTRY_DIR=${FOLDER} ${REGSVR} ${TEST_SERVER}
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "registering the test server ${TEST_SERVER} failed (${_rc}): ${_out}${_err}")
endif()
file(READ ${FOLDER}/HKCR.hive _seeded)
_expect_holds("${_seeded}" "${BUILD}/tests/" "the test server's registration names no module of ${BUILD}/tests/")
# A hive of the user's, which the step keeps.
file(COPY_FILE ${FOLDER}/HKCR.hive ${FOLDER}/HKCU.hive)

execute_process(COMMAND ${SCRIPT} ${BUILD} ${FOLDER} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
message(STATUS "${_out}")
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} failed (${_rc}): ${_out}${_err}")
endif()

set(_machine "")
foreach(_hive HKCR HKLM)
  if(EXISTS ${FOLDER}/${_hive}.hive)
    file(READ ${FOLDER}/${_hive}.hive _text)
    string(APPEND _machine "${_text}")
  endif()
endforeach()
foreach(_module Trennick Saldrow DtmVantra VantraControls)
  _expect_holds("${_machine}" "\"${BUILD}/lib/lib${_module}.so\\0\""
                "the machine's hives do not register ${BUILD}/lib/lib${_module}.so")
endforeach()
string(FIND "${_machine}" "${BUILD}/tests/" _at)
if(NOT _at EQUAL -1)
  string(SUBSTRING "${_machine}" ${_at} 200 _named)
  message(FATAL_ERROR "the machine's hives still register a test server: ${_named}")
endif()
file(READ ${FOLDER}/HKCU.hive _user)
_expect_holds("${_user}" "${BUILD}/tests/" "the user's hive lost what it held")
file(REMOVE_RECURSE ${FOLDER})

# Common settings of every target: warnings and the optional sanitizers.
add_compile_options(-Wall -Wextra)
if(SANITIZE)
  string(REPLACE ";" "," _san "${SANITIZE}")
  add_compile_options(-fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_san})
endif()
# The in-process servers must not be linked with undefined symbols left for the loader to find.
add_link_options(LINKER:--as-needed)

# korvel_add_test(<name> LABEL <layer> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>])
# One GoogleTest executable, its cases discovered into ctest and labelled with the layer they test.
function(korvel_add_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT KORVEL_BUILD_TESTS)
    return()
  endif()
  if(NOT T_LABEL)
    message(FATAL_ERROR "korvel_add_test(${name}): LABEL is required")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(_env ${T_ENV})
  if(SANITIZE)
    list(APPEND _env LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0)
  endif()
  if(_env)
    # The discovered tests take one environment entry only, so the others reach the test (and its
    # discovery run) through env(1) as the program's launcher.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${_env}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_LABEL} ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120)
endfunction()

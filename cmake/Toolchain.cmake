# Compiler-specific settings: the tree builds warning-free with gcc and with clang.
#
# Under clang the lock annotations (GUARDED_BY, REQUIRES, ...) are checked by the thread-safety analysis;
# gcc has no such analysis and ignores the annotations.
#
# KORVEL_FUZZ=ON (clang only) adds the libFuzzer targets of fuzz/: every parser that takes bytes from
# outside, built with -fsanitize=fuzzer,address,undefined. The rest of the tree keeps its own flags
# (SANITIZE), so a fuzz build can also run the tests.

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-Wthread-safety)
  if(SANITIZE MATCHES "address")
    # clang links its sanitizer runtime statically into programs only, which leaves the shared modules
    # (linked with --no-undefined, loaded by dlopen) without it. The shared runtime serves them all, as
    # gcc's does; the programs find it through their run path.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} --print-runtime-dir
                    OUTPUT_VARIABLE _korvel_rt_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
    add_link_options(-shared-libasan "LINKER:-rpath,${_korvel_rt_dir}")
    add_library(korvel_sanitizer_options OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer/default_options.c)
    set(KORVEL_SANITIZER_OPTIONS ON)
  endif()
endif()

# Every program of the tree, wherever it is declared, gets the sanitizer defaults.
function(_korvel_collect_programs dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  set(_programs)
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    get_target_property(_imported ${_t} IMPORTED)
    if(_type STREQUAL "EXECUTABLE" AND NOT _imported)
      list(APPEND _programs ${_t})
    endif()
  endforeach()
  foreach(_d IN LISTS _subdirs)
    _korvel_collect_programs(${_d} _sub)
    list(APPEND _programs ${_sub})
  endforeach()
  set(${out} ${_programs} PARENT_SCOPE)
endfunction()
function(_korvel_attach_sanitizer_options)
  _korvel_collect_programs(${CMAKE_SOURCE_DIR} _programs)
  foreach(_p IN LISTS _programs)
    target_sources(${_p} PRIVATE $<TARGET_OBJECTS:korvel_sanitizer_options>)
  endforeach()
endfunction()
if(KORVEL_SANITIZER_OPTIONS)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _korvel_attach_sanitizer_options)
endif()

option(KORVEL_FUZZ "Build the libFuzzer targets of fuzz/ (clang only)" OFF)
if(KORVEL_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KORVEL_FUZZ needs clang (libFuzzer): configure with CC=clang CXX=clang++")
endif()

# The fuzz folder is added by the top-level list after every module, so its targets can link them.
macro(korvel_add_fuzz_folder)
  if(KORVEL_FUZZ AND EXISTS ${CMAKE_SOURCE_DIR}/fuzz/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
  endif()
endmacro()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL korvel_add_fuzz_folder)

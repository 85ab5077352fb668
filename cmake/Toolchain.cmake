# Compiler-specific settings: the tree builds warning-free with gcc and with clang.
#
# Under clang the lock annotations (GUARDED_BY, REQUIRES, ...) are checked by the thread-safety analysis;
# gcc has no such analysis and ignores the annotations.
#
# KORVEL_FUZZ=ON (clang only) adds the libFuzzer targets of fuzz/: every parser that takes bytes from
# outside, linked with -fsanitize=fuzzer,address,undefined. The whole tree is then compiled with the
# fuzzer's coverage instrumentation (the parsers live in the libraries, and the fuzzer needs their
# coverage); the tests of such a tree run as usual, so one sanitizer build serves both.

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
  elseif(SANITIZE MATCHES "thread")
    # ThreadSanitizer's runtime must be the program's own: clang 14's shared one crashes in the C++
    # library's start-up, before it is initialised itself. So every program links it statically and exports
    # its entry points, and the shared libraries and modules, compiled with -fsanitize=thread as well, call
    # them through the program that loads them. Their links therefore cannot refuse undefined symbols (the
    # gcc and AddressSanitizer trees still check that), and no module can be loaded by a program built
    # without the sanitizer.
    set(KORVEL_ALLOW_UNDEFINED_IN_SHARED ON)
  endif()
endif()

option(KORVEL_FUZZ "Build the libFuzzer targets of fuzz/ (clang only)" OFF)
if(KORVEL_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KORVEL_FUZZ needs clang (libFuzzer): configure with CC=clang CXX=clang++")
endif()
if(KORVEL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()


# The fuzz targets are declared after every module (they use the resource helpers included later).
# fuzz/ has no CMakeLists.txt of its own, so the module scan never adds it.
macro(korvel_add_fuzz_targets)
  if(KORVEL_FUZZ)
    include(${CMAKE_SOURCE_DIR}/fuzz/Fuzzers.cmake)
  endif()
endmacro()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL korvel_add_fuzz_targets)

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


# How a folder declares its library and its tests.
#
# korvel_add_library(<name> KIND STATIC|SHARED|MODULE|INTERFACE
#                    [SOURCES <files...>] [PUBLIC_DEPENDS <targets...>] [DEPENDS <targets...>]
#                    [DEFINES <private definitions...>]
#                    [EXPORTS <C symbol globs...>] [EXPORTS_CXX <demangled C++ globs...>]
#                    [EXPORT_HEADER <file name>] [EXPORT_MACRO <macro>]
#                    [OUTPUT_NAME <name>] [OUTPUT_DIRECTORY <folder>] [TEST])
#   One target per subsystem, in the layer of its folder (KORVEL_FOLDER_LAYERS below; a LAYER argument, where
#   a call still gives one, must name that layer, or "testing"). Public headers live in the folder's
#   include/ (usable by whoever links the target), private ones in src/ (the target's own sources only).
#   Every public header is compiled on its own against the usage requirements of the folder's first library
#   as part of the build (target <name>_headers), so a header that leans on what its includer happened to
#   include before fails the build.
#   A shared library or module exports what EXPORTS (C names) and EXPORTS_CXX (demangled names such as
#   "korvel::resources::*" or "Reg*") list and nothing else: its sources mark the API with the macro of a
#   generated header (<name>_export.h with <NAME>_API, or EXPORT_HEADER/EXPORT_MACRO), and a version script
#   made from the lists hides everything else, standard-library instantiations included. It is linked with
#   no undefined symbols left for the loader. The tests korvel.ExportedSymbols.<library> compare each library's
#   dynamic symbols with its lists.
#   TEST marks test-only code (fakes, test modules, test support): it is built only with the tests, into
#   build/tests (or OUTPUT_DIRECTORY), never among the deliverables in build/lib.
#
# korvel_add_tests(<name> LABEL <ctest label> [tsan] SOURCES <files...> [LIBS <targets...>] [FAKES <targets...>]
#                  [DEFINES <definitions...>] [INCLUDES <folders...>] [ENV <VAR=value...>] [NO_MAIN])
#   One GoogleTest executable of the folder, its cases discovered into ctest under the label of the layer
#   they test, linked with the shared test main (testing_support_main) unless NO_MAIN. The second label
#   `tsan` marks the programs whose threads the ThreadSanitizer tree checks: `ctest -L tsan` runs them, and
#   the target tsan_tests builds them with what they start (scripts/build-clang-tsan). Each target named in
#   FAKES is built before the tests, and its path reaches the test code as generated definitions:
#   <NAME>="<file>" and <NAME>_DIR="<folder>", where NAME is the target's KORVEL_FAKE_NAME (korvel_fake)
#   or its name in upper case.
#
# korvel_add_program(<name> SOURCES <files...> [LINKS <targets...>] [DEFINES <defs...>]
#                    [OPTIONS <compile options...>] [RESOURCES <script.rc> [RESOURCE_HEADER <ids header>]]
#                    [OUTPUT_DIRECTORY <folder>] [TEST])
#   Every program of the tree, in the layer of its folder: a deliverable (layer programs: frame/app and
#   simulator/, e.g. OUTPUT_DIRECTORY lib/Simulator), a build tool (in platform/) or test-only code (TEST,
#   or LAYER testing for benchmarks and fuzz targets). A program links only its own layer and those below,
#   like a library; the layer check sees it.
#   TEST programs are built only with the tests, into build/tests unless OUTPUT_DIRECTORY says otherwise.
#
# korvel_add_test_program(<name> SOURCES <files...> [LIBS <targets...>])
#   A program that tests start (a peer, a fake simulator): korvel_add_program(... TEST).
#
# korvel_fake(<target> [NAME <macro name>] [FILE <path>] [DIR <folder>])
#   Names a fake (or any target a test needs the path of) for korvel_add_tests; a custom target that stands
#   for a folder of fakes gives DIR (and FILE when it makes one file).
#
# korvel_finalize(), called once by the top-level CMakeLists.txt after every folder: fills in the tests'
# fake paths, refuses a library declared with a plain add_library, checks the layers and the includes the
# links do not show (korvel_check_includes).

# Common settings of every target: warnings and the optional sanitizers.
add_compile_options(-Wall -Wextra)
if(SANITIZE)
  string(REPLACE ";" "," _san "${SANITIZE}")
  add_compile_options(-fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_san})
endif()
# Libraries are linked only where their symbols are used.
add_link_options(LINKER:--as-needed)

# Layers, lowest first. A target links only targets of its own layer or below; korvel_check_layers(),
# run once every folder is added, stops the configure at a link upwards. A tier that names several layers
# ("a|b|c") holds peers: they share their place in the order and never link each other (the DTMs: the
# communication DTMs Trennick and Saldrow and the device DTM DtmVantra). Tests and test-only targets
# (layer "testing") may link anything, and only they may link test-only targets.
set(KORVEL_LAYERS platform common framework drivers interfaces protocols devices device_gateways virtual
    family_gateways virtual_gateways fdt dtm_core dtm_communication "dtm_trennick|dtm_saldrow|dtm_vantra"
    controls frame programs)
# The layer of every folder, declared once: the longest folder of this list that holds a folder gives its
# layer. dtm/core holds the DTM core with the COM bodies every DTM instantiates, dtm/communication what both
# communication DTMs build in; frame/app (the program VantraPlandek) and simulator/ are the programs;
# testing/, bench/, fuzz/ and install/ are test-only.
set(KORVEL_FOLDER_LAYERS
    platform=platform common=common
    comm/framework=framework comm/drivers=drivers comm/interfaces=interfaces comm/protocols=protocols
    comm/devices=devices comm/device_gateways=device_gateways comm/virtual=virtual comm/virtual_search=virtual
    comm/family_gateways=family_gateways comm/virtual_gateways=virtual_gateways
    fdt=fdt
    dtm/core=dtm_core dtm/communication=dtm_communication
    dtm/trennick=dtm_trennick dtm/saldrow=dtm_saldrow dtm/vantra=dtm_vantra
    controls=controls
    frame=frame frame/app=programs simulator=programs
    testing=testing bench=testing fuzz=testing install=testing)
set(KORVEL_EXPORT_HEADER_ROOT ${CMAKE_BINARY_DIR}/export)
set(KORVEL_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# The layer of a folder of the tree, from its path (KORVEL_FOLDER_LAYERS). A folder of no layer stops the
# configure.
function(korvel_folder_layer out dir)
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${dir})
  set(_layer)
  set(_length -1)
  foreach(_entry IN LISTS KORVEL_FOLDER_LAYERS)
    string(REPLACE "=" ";" _pair "${_entry}")
    list(GET _pair 0 _folder)
    string(LENGTH "${_folder}" _n)
    if(_n GREATER _length AND (_rel STREQUAL _folder OR _rel MATCHES "^${_folder}/"))
      list(GET _pair 1 _layer)
      set(_length ${_n})
    endif()
  endforeach()
  if(NOT _layer)
    message(FATAL_ERROR "${dir}: the folder has no layer; KORVEL_FOLDER_LAYERS (cmake/KorvelModule.cmake) "
                        "names the layer of every folder that declares targets")
  endif()
  set(${out} ${_layer} PARENT_SCOPE)
endfunction()

# The place of a layer in KORVEL_LAYERS (peers share one); -1 for a layer not in the list.
function(_korvel_layer_rank out layer)
  set(_rank -1)
  set(_index 0)
  foreach(_tier IN LISTS KORVEL_LAYERS)
    string(REPLACE "|" ";" _peers "${_tier}")
    if(layer IN_LIST _peers)
      set(_rank ${_index})
      break()
    endif()
    math(EXPR _index "${_index} + 1")
  endforeach()
  set(${out} ${_rank} PARENT_SCOPE)
endfunction()

# The layer a target declared in the current folder takes: the folder's; a LAYER given by the call must be
# the same, or "testing" (test-only code anywhere).
function(_korvel_target_layer out given what)
  if(given STREQUAL "testing")
    set(${out} testing PARENT_SCOPE)
    return()
  endif()
  korvel_folder_layer(_layer ${CMAKE_CURRENT_SOURCE_DIR})
  if(given AND NOT given STREQUAL _layer)
    message(FATAL_ERROR "${what}: LAYER ${given} is not the layer of its folder, ${_layer} (the layer follows "
                        "from the folder: KORVEL_FOLDER_LAYERS in cmake/KorvelModule.cmake)")
  endif()
  _korvel_layer_rank(_rank ${_layer})
  if(NOT _layer STREQUAL "testing" AND _rank LESS 0)
    message(FATAL_ERROR "${what}: unknown layer \"${_layer}\" (layers: ${KORVEL_LAYERS} testing)")
  endif()
  set(${out} ${_layer} PARENT_SCOPE)
endfunction()

# A version script from the export lists: C names as they are, C++ names matched demangled.
function(_korvel_version_script out name)
  set(_body "{\n  global:\n")
  foreach(_sym IN LISTS ARGN)
    if(_sym MATCHES "^CXX:(.*)$")
      list(APPEND _cxx "${CMAKE_MATCH_1}")
    else()
      string(APPEND _body "    ${_sym};\n")
    endif()
  endforeach()
  if(_cxx)
    string(APPEND _body "    extern \"C++\" {\n")
    foreach(_sym IN LISTS _cxx)
      string(APPEND _body "      ${_sym};\n")
    endforeach()
    string(APPEND _body "    };\n")
  endif()
  string(APPEND _body "  local:\n    *;\n};\n")
  set(_map ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.map)
  file(CONFIGURE OUTPUT ${_map} CONTENT "${_body}" @ONLY)
  set(${out} ${_map} PARENT_SCOPE)
endfunction()

# Every public header of a target compiled alone, with the target's usage requirements only.
function(_korvel_header_check name include_dir)
  file(GLOB_RECURSE _headers CONFIGURE_DEPENDS RELATIVE ${include_dir} ${include_dir}/*.h)
  if(NOT _headers)
    return()
  endif()
  list(SORT _headers)
  set(_sources)
  foreach(_h IN LISTS _headers)
    string(MAKE_C_IDENTIFIER "${_h}" _id)
    set(_src ${CMAKE_CURRENT_BINARY_DIR}/header_check/${_id}.cpp)
    file(CONFIGURE OUTPUT ${_src} CONTENT "#include \"${_h}\"\n#include \"${_h}\"\n")
    list(APPEND _sources ${_src})
  endforeach()
  add_library(${name}_headers OBJECT ${_sources})
  target_link_libraries(${name}_headers PRIVATE ${name})
endfunction()

# A public header's include path names its folder: the headers of comm/interfaces/manager live in
# comm/interfaces/manager/include/comm/interfaces/manager/ and are included as
# "comm/interfaces/manager/<header>". Anything else stops the configure.
function(_korvel_check_include_prefix name include_dir)
  file(RELATIVE_PATH _folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE _headers CONFIGURE_DEPENDS RELATIVE ${include_dir} ${include_dir}/*)
  set(_wrong)
  foreach(_h IN LISTS _headers)
    string(FIND "${_h}" "${_folder}/" _at)
    if(NOT _at EQUAL 0)
      list(APPEND _wrong "  include/${_h}")
    endif()
  endforeach()
  if(_wrong)
    list(JOIN _wrong "\n" _text)
    message(FATAL_ERROR "korvel_add_library(${name}): public headers must be included as "
                        "\"${_folder}/<header>\"; these are not in include/${_folder}/:\n${_text}")
  endif()
endfunction()

function(korvel_add_library name)
  cmake_parse_arguments(L "TEST" "KIND;LAYER;OUTPUT_NAME;OUTPUT_DIRECTORY;EXPORT_HEADER;EXPORT_MACRO"
                        "SOURCES;PUBLIC_DEPENDS;DEPENDS;DEFINES;EXPORTS;EXPORTS_CXX" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "korvel_add_library(${name}): unexpected arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  if(L_TEST AND NOT KORVEL_BUILD_TESTS)
    return()
  endif()
  if(NOT L_KIND MATCHES "^(STATIC|SHARED|MODULE|INTERFACE)$")
    message(FATAL_ERROR "korvel_add_library(${name}): KIND must be STATIC, SHARED, MODULE or INTERFACE")
  endif()
  if(L_TEST)
    set(L_LAYER testing)
  endif()
  _korvel_target_layer(L_LAYER "${L_LAYER}" "korvel_add_library(${name})")

  set(_include ${CMAKE_CURRENT_SOURCE_DIR}/include)
  if(EXISTS ${_include})
    _korvel_check_include_prefix(${name} ${_include})
  endif()
  if(L_KIND STREQUAL "INTERFACE")
    add_library(${name} INTERFACE)
    if(EXISTS ${_include})
      target_include_directories(${name} INTERFACE ${_include})
    endif()
    target_link_libraries(${name} INTERFACE ${L_PUBLIC_DEPENDS})
  else()
    add_library(${name} ${L_KIND} ${L_SOURCES})
    if(EXISTS ${_include})
      target_include_directories(${name} PUBLIC ${_include})
    endif()
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/src)
      target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    endif()
    target_link_libraries(${name} PUBLIC ${L_PUBLIC_DEPENDS} PRIVATE ${L_DEPENDS})
    if(L_DEFINES)
      target_compile_definitions(${name} PRIVATE ${L_DEFINES})
    endif()
  endif()
  if(L_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${L_OUTPUT_NAME})
  endif()

  if(L_KIND MATCHES "^(SHARED|MODULE)$")
    if(NOT L_EXPORTS AND NOT L_EXPORTS_CXX)
      message(FATAL_ERROR "korvel_add_library(${name}): a shared library names what it exports (EXPORTS, EXPORTS_CXX)")
    endif()
    string(MAKE_C_IDENTIFIER "${name}" _id)
    string(TOUPPER "${_id}" _upper)
    if(NOT L_EXPORT_HEADER)
      set(L_EXPORT_HEADER ${_id}_export.h)
    endif()
    if(NOT L_EXPORT_MACRO)
      set(L_EXPORT_MACRO ${_upper}_API)
    endif()
    set(_export_dir ${KORVEL_EXPORT_HEADER_ROOT}/${name})
    file(CONFIGURE OUTPUT ${_export_dir}/${L_EXPORT_HEADER} CONTENT "#pragma once
// Generated by korvel_add_library for ${name}: marks what the library exports. Everything else is built
// hidden, and the library's version script keeps the exports to its lists.
#define ${L_EXPORT_MACRO} __attribute__((visibility(\"default\")))
" @ONLY)
    target_include_directories(${name} PUBLIC ${_export_dir})

    set(_symbols ${L_EXPORTS})
    foreach(_sym IN LISTS L_EXPORTS_CXX)
      list(APPEND _symbols "CXX:${_sym}")
    endforeach()
    _korvel_version_script(_map ${name} ${_symbols})
    target_link_options(${name} PRIVATE "LINKER:--version-script=${_map}")
    if(NOT KORVEL_ALLOW_UNDEFINED_IN_SHARED)
      target_link_options(${name} PRIVATE "LINKER:--no-undefined")
    endif()
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${_map})
    set_target_properties(${name} PROPERTIES KORVEL_EXPORTS "${L_EXPORTS}" KORVEL_EXPORTS_CXX "${L_EXPORTS_CXX}")
    set_property(GLOBAL APPEND PROPERTY KORVEL_SHARED_TARGETS ${name})
  endif()

  if(L_TEST)
    if(NOT L_OUTPUT_DIRECTORY)
      set(L_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    endif()
  endif()
  if(L_OUTPUT_DIRECTORY AND NOT L_KIND STREQUAL "INTERFACE")
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${L_OUTPUT_DIRECTORY}
                                             ARCHIVE_OUTPUT_DIRECTORY ${L_OUTPUT_DIRECTORY})
  endif()

  set_target_properties(${name} PROPERTIES KORVEL_LAYER ${L_LAYER})
  set_property(GLOBAL APPEND PROPERTY KORVEL_TARGETS ${name})
  # The folder's headers are checked against its first library, the one the folder is named for (test
  # modules and helpers declared after it in the same folder share its include/ but not its headers' needs).
  get_directory_property(_checked KORVEL_HEADERS_CHECKED)
  if(EXISTS ${_include} AND NOT _checked)
    set_directory_properties(PROPERTIES KORVEL_HEADERS_CHECKED ON)
    _korvel_header_check(${name} ${_include})
  endif()
endfunction()

function(korvel_add_program name)
  cmake_parse_arguments(P "TEST" "LAYER;OUTPUT_DIRECTORY;RESOURCES;RESOURCE_HEADER"
                        "SOURCES;LINKS;DEFINES;OPTIONS" ${ARGN})
  if(P_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "korvel_add_program(${name}): unexpected arguments ${P_UNPARSED_ARGUMENTS}")
  endif()
  if(P_TEST AND NOT KORVEL_BUILD_TESTS)
    return()
  endif()
  if(P_TEST)
    set(P_LAYER testing)
    if(NOT P_OUTPUT_DIRECTORY)
      set(P_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    endif()
  endif()
  _korvel_target_layer(P_LAYER "${P_LAYER}" "korvel_add_program(${name})")
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LINKS})
  if(P_DEFINES)
    target_compile_definitions(${name} PRIVATE ${P_DEFINES})
  endif()
  if(P_OPTIONS)
    target_compile_options(${name} PRIVATE ${P_OPTIONS})
  endif()
  if(P_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${P_OUTPUT_DIRECTORY})
  endif()
  if(P_RESOURCES)
    if(P_RESOURCE_HEADER)
      korvel_add_resources(${name} ${P_RESOURCES} HEADER ${P_RESOURCE_HEADER})
    else()
      korvel_add_resources(${name} ${P_RESOURCES})
    endif()
  endif()
  set_target_properties(${name} PROPERTIES KORVEL_LAYER ${P_LAYER} KORVEL_IS_PROGRAM ON)
  set_property(GLOBAL APPEND PROPERTY KORVEL_TARGETS ${name})
endfunction()

function(korvel_add_test_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  korvel_add_program(${name} TEST SOURCES ${P_SOURCES} LINKS ${P_LIBS})
endfunction()

function(korvel_fake target)
  cmake_parse_arguments(F "" "NAME;FILE;DIR" "" ${ARGN})
  if(NOT TARGET ${target})
    return()
  endif()
  foreach(_p NAME FILE DIR)
    if(F_${_p})
      set_target_properties(${target} PROPERTIES KORVEL_FAKE_${_p} "${F_${_p}}")
    endif()
  endforeach()
endfunction()

function(korvel_add_tests name)
  cmake_parse_arguments(T "NO_MAIN" "" "LABEL;SOURCES;LIBS;FAKES;DEFINES;INCLUDES;ENV" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "korvel_add_tests(${name}): unexpected arguments ${T_UNPARSED_ARGUMENTS}")
  endif()
  list(LENGTH T_LABEL _labels)
  if(_labels GREATER 2 OR (_labels EQUAL 2 AND NOT "${T_LABEL}" MATCHES ";tsan$"))
    message(FATAL_ERROR "korvel_add_tests(${name}): LABEL is the layer's label, optionally followed by tsan")
  endif()
  if(NOT KORVEL_BUILD_TESTS)
    return()
  endif()
  if(NOT T_LABEL)
    message(FATAL_ERROR "korvel_add_tests(${name}): LABEL is required")
  endif()
  add_executable(${name} ${T_SOURCES})
  if(NOT T_NO_MAIN)
    list(APPEND T_LIBS testing_support_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_DEFINES)
    target_compile_definitions(${name} PRIVATE ${T_DEFINES})
  endif()
  if(T_INCLUDES)
    target_include_directories(${name} PRIVATE ${T_INCLUDES})
  endif()

  # Fakes may be defined in folders added later: their paths are filled in by korvel_finalize().
  set_target_properties(${name} PROPERTIES KORVEL_TEST_FAKES "${T_FAKES}")

  korvel_folder_layer(_layer ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES KORVEL_LAYER ${_layer} KORVEL_IS_TEST ON)
  set_property(GLOBAL APPEND PROPERTY KORVEL_TARGETS ${name})

  set(_env ${T_ENV})
  if(SANITIZE)
    list(APPEND _env LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0)
  endif()
  if(SANITIZE MATCHES "thread")
    # The first report ends the program with the runtime's exit code, which fails the test; the programs a
    # test starts (peers, the simulator) inherit the options, so that a report of theirs ends them as well.
    list(APPEND _env
         TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan.supp:halt_on_error=1:second_deadlock_stack=1)
  endif()
  if(_env)
    # The discovered tests take one environment entry only, so the others reach the test (and its
    # discovery run) through env(1) as the program's launcher.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${_env}")
  endif()
  list(GET T_LABEL 0 _layer_label)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${_layer_label} ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120)
  if("tsan" IN_LIST T_LABEL)
    # The discovery cannot carry a list of labels: the discovered tests get both afterwards.
    _korvel_discovered_tests_property(${name} labels LABELS "${T_LABEL}")
    set_property(GLOBAL APPEND PROPERTY KORVEL_TSAN_TESTS ${name})
  endif()
endfunction()

# The discovered tests of the test program `name` take the ctest resource lock `resource`: programs whose
# tests share something of the user's session (named objects of every process of the user) never run them
# side by side.
function(korvel_lock_tests name resource)
  if(NOT TARGET ${name})
    return()
  endif()
  _korvel_discovered_tests_property(${name} lock RESOURCE_LOCK "${resource}")
endfunction()

# Gives the discovered tests of `name` the test property `property` = `value`: ctest reads the script
# (<name>_<tag>.cmake) after the discovered tests, whose names are then in <name>_TESTS.
function(_korvel_discovered_tests_property name tag property value)
  set(_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_${tag}.cmake)
  file(CONFIGURE OUTPUT ${_script} CONTENT "if(DEFINED ${name}_TESTS)
  set_tests_properties(\${${name}_TESTS} PROPERTIES ${property} \"${value}\")
endif()
" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_script})
endfunction()

# The definitions that carry the paths of a test's fakes.
function(_korvel_resolve_fakes name)
  get_target_property(_fakes ${name} KORVEL_TEST_FAKES)
  if(NOT _fakes)
    return()
  endif()
  foreach(_fake IN LISTS _fakes)
    if(NOT TARGET ${_fake})
      message(FATAL_ERROR "korvel_add_tests(${name}): no target ${_fake} among FAKES")
    endif()
    add_dependencies(${name} ${_fake})
    get_target_property(_macro ${_fake} KORVEL_FAKE_NAME)
    if(NOT _macro)
      string(MAKE_C_IDENTIFIER "${_fake}" _macro)
      string(TOUPPER "${_macro}" _macro)
    endif()
    get_target_property(_type ${_fake} TYPE)
    get_target_property(_file ${_fake} KORVEL_FAKE_FILE)
    get_target_property(_dir ${_fake} KORVEL_FAKE_DIR)
    if(NOT _type STREQUAL "UTILITY")
      set(_file "$<TARGET_FILE:${_fake}>")
      set(_dir "$<TARGET_FILE_DIR:${_fake}>")
    endif()
    if(_file)
      target_compile_definitions(${name} PRIVATE ${_macro}="${_file}")
    endif()
    if(_dir)
      target_compile_definitions(${name} PRIVATE ${_macro}_DIR="${_dir}")
    endif()
  endforeach()
endfunction()

# Every library of the tree is declared through korvel_add_library, so none escapes the layer check, the
# export lists or the header check.
function(_korvel_check_declared dir)
  get_directory_property(_targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    get_target_property(_layer ${_t} KORVEL_LAYER)
    if(_type MATCHES "^(STATIC|SHARED|MODULE|INTERFACE)_LIBRARY$" AND NOT _layer)
      message(FATAL_ERROR "${_t} (in ${dir}) is declared with add_library; declare it with korvel_add_library "
                          "(cmake/KorvelModule.cmake)")
    endif()
    if(_type STREQUAL "EXECUTABLE" AND NOT _layer)
      message(FATAL_ERROR "${_t} (in ${dir}) is declared with add_executable; declare it with "
                          "korvel_add_program (cmake/KorvelModule.cmake)")
    endif()
  endforeach()
  get_directory_property(_subs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(_sub IN LISTS _subs)
    _korvel_check_declared(${_sub})
  endforeach()
endfunction()

# The former test helper, kept only to point at its successor.
function(korvel_add_test name)
  message(FATAL_ERROR "korvel_add_test(${name}): declare tests with korvel_add_tests (cmake/KorvelModule.cmake)")
endfunction()

# Run once, after every folder is added: the tests' fakes, then the layer and include checks.
function(korvel_finalize)
  _korvel_check_declared(${CMAKE_SOURCE_DIR})
  get_property(_targets GLOBAL PROPERTY KORVEL_TARGETS)
  foreach(_t IN LISTS _targets)
    get_target_property(_is_test ${_t} KORVEL_IS_TEST)
    if(_is_test)
      _korvel_resolve_fakes(${_t})
    endif()
  endforeach()
  korvel_check_layers()
  korvel_check_includes()
  # The test programs labelled tsan, with the fakes they depend on.
  get_property(_tsan GLOBAL PROPERTY KORVEL_TSAN_TESTS)
  if(_tsan)
    add_custom_target(tsan_tests)
    add_dependencies(tsan_tests ${_tsan})
  endif()
endfunction()

# The targets a target links, directly, through its own or its interface's link list.
function(_korvel_direct_links out target)
  set(_links)
  get_target_property(_type ${target} TYPE)
  set(_props INTERFACE_LINK_LIBRARIES)
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    list(APPEND _props LINK_LIBRARIES)
  endif()
  foreach(_prop IN LISTS _props)
    get_target_property(_list ${target} ${_prop})
    if(NOT _list)
      continue()
    endif()
    foreach(_item IN LISTS _list)
      if(_item MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
        set(_item ${CMAKE_MATCH_1})
      endif()
      if(TARGET ${_item})
        get_target_property(_aliased ${_item} ALIASED_TARGET)
        if(_aliased)
          set(_item ${_aliased})
        endif()
        list(APPEND _links ${_item})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _links)
  set(${out} ${_links} PARENT_SCOPE)
endfunction()

# Stops the configure at any link from a target to a target of a higher layer or of a peer layer.
function(korvel_check_layers)
  get_property(_targets GLOBAL PROPERTY KORVEL_TARGETS)
  set(_errors)
  foreach(_t IN LISTS _targets)
    get_target_property(_layer ${_t} KORVEL_LAYER)
    get_target_property(_is_test ${_t} KORVEL_IS_TEST)
    if(_layer STREQUAL "testing" OR _is_test)
      continue()
    endif()
    _korvel_layer_rank(_rank ${_layer})
    _korvel_direct_links(_deps ${_t})
    foreach(_d IN LISTS _deps)
      get_target_property(_dlayer ${_d} KORVEL_LAYER)
      if(NOT _dlayer)
        continue()
      endif()
      if(_dlayer STREQUAL "testing")
        list(APPEND _errors "  ${_t} (${_layer}) links the test-only target ${_d}")
        continue()
      endif()
      _korvel_layer_rank(_drank ${_dlayer})
      if(_drank GREATER _rank)
        list(APPEND _errors "  ${_t} (${_layer}) links ${_d} of the higher layer ${_dlayer}")
      elseif(_drank EQUAL _rank AND NOT _dlayer STREQUAL _layer)
        list(APPEND _errors "  ${_t} (${_layer}) links ${_d} of its peer layer ${_dlayer}")
      endif()
    endforeach()
  endforeach()
  if(_errors)
    list(JOIN _errors "\n" _text)
    list(JOIN KORVEL_LAYERS " < " _order)
    message(FATAL_ERROR "Links against the layer order (${_order}; peers joined by |):\n${_text}")
  endif()
endfunction()

# Whether `path` is the folder `dir` or lies below it.
function(_korvel_is_under out path dir)
  string(FIND "${path}/" "${dir}/" _at)
  if(_at EQUAL 0)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The folder of a path: the longest of `folders` that holds it (empty when none does).
function(_korvel_owning_folder out path folders)
  set(_found)
  set(_length -1)
  foreach(_f IN LISTS folders)
    string(LENGTH "${_f}" _n)
    if(_n GREATER _length)
      string(FIND "${path}/" "${_f}/" _at)
      if(_at EQUAL 0)
        set(_found ${_f})
        set(_length ${_n})
      endif()
    endif()
  endforeach()
  set(${out} "${_found}" PARENT_SCOPE)
endfunction()

# Stops the configure at the includes the link check cannot see:
#  - a source or header that reaches out of its folder with "../", or names a path into a folder's src/
#    other than its own: a folder's private headers are its own, and what several folders' tests share is
#    a target of its own in testing/;
#  - a target whose include folders reach into another folder (INCLUDES, target_include_directories):
#    another folder's headers come through linking its target, resource ids through resources/ folders;
#  - shipped code (outside the tests/ of a folder that is not test-only) that includes the test support
#    (testing/).
# It reads only the include lines that name such paths (one grep over the folders that declare targets),
# so it stays cheap at every configure.
function(korvel_check_includes)
  find_program(KORVEL_GREP grep REQUIRED)
  mark_as_advanced(KORVEL_GREP)
  get_property(_targets GLOBAL PROPERTY KORVEL_TARGETS)
  # The folders that declare targets; targets declared at the top (the fuzz targets) count by their
  # sources' folders.
  set(_folders)
  foreach(_t IN LISTS _targets)
    get_target_property(_dir ${_t} SOURCE_DIR)
    if(_dir STREQUAL CMAKE_SOURCE_DIR)
      get_target_property(_sources ${_t} SOURCES)
      foreach(_src IN LISTS _sources)
        if(NOT _src MATCHES "^\\$<")
          get_filename_component(_src ${_src} ABSOLUTE BASE_DIR ${_dir})
          get_filename_component(_src_dir ${_src} DIRECTORY)
          _korvel_is_under(_in_build "${_src_dir}" "${CMAKE_BINARY_DIR}")
          if(NOT _in_build)
            list(APPEND _folders ${_src_dir})
          endif()
        endif()
      endforeach()
    else()
      list(APPEND _folders ${_dir})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _folders)
  list(SORT _folders)
  # grep reads each folder once: a nested folder (sorted right after the folder around it) is read with it.
  set(_outer)
  set(_shipped)
  set(_last "//")
  foreach(_f IN LISTS _folders)
    string(FIND "${_f}/" "${_last}/" _at)
    if(NOT _at EQUAL 0)
      set(_last ${_f})
      list(APPEND _outer ${_f})
      korvel_folder_layer(_layer ${_f})
      if(NOT _layer STREQUAL "testing")
        list(APPEND _shipped ${_f})
      endif()
    endif()
  endforeach()

  set(_sources --include=*.h --include=*.hpp --include=*.c --include=*.cc --include=*.cpp)
  set(_include "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"")
  execute_process(COMMAND ${KORVEL_GREP} -rnHE ${_sources} "${_include}([^\"]*/)?(\\.\\.|src)/" ${_outer}
                  OUTPUT_VARIABLE _private RESULT_VARIABLE _private_result)
  set(_testing)
  if(_shipped)
    execute_process(COMMAND ${KORVEL_GREP} -rnHE --exclude-dir=tests ${_sources} "${_include}testing/" ${_shipped}
                    OUTPUT_VARIABLE _testing RESULT_VARIABLE _testing_result)
  endif()

  set(_errors)
  string(REPLACE ";" "\\;" _private "${_private}")
  string(REPLACE "\n" ";" _private "${_private}")
  foreach(_line IN LISTS _private)
    if(NOT _line MATCHES "^([^:]+):([0-9]+):[^\"]*\"([^\"]+)\"")
      continue()
    endif()
    set(_file ${CMAKE_MATCH_1})
    set(_number ${CMAKE_MATCH_2})
    set(_path ${CMAKE_MATCH_3})
    _korvel_owning_folder(_folder ${_file} "${_folders}")
    if(_path MATCHES "^\\.")
      get_filename_component(_file_dir ${_file} DIRECTORY)
      get_filename_component(_target ${_path} ABSOLUTE BASE_DIR ${_file_dir})
    else()
      set(_target ${CMAKE_SOURCE_DIR}/${_path})
    endif()
    _korvel_is_under(_inside "${_target}" "${_folder}")
    if(NOT _inside)
      file(RELATIVE_PATH _rel_file ${CMAKE_SOURCE_DIR} ${_file})
      file(RELATIVE_PATH _rel_folder ${CMAKE_SOURCE_DIR} ${_folder})
      list(APPEND _errors "  ${_rel_file}:${_number} includes \"${_path}\", a header outside its folder ${_rel_folder}")
    endif()
  endforeach()
  string(REPLACE ";" "\\;" _testing "${_testing}")
  string(REPLACE "\n" ";" _testing "${_testing}")
  foreach(_line IN LISTS _testing)
    if(NOT _line MATCHES "^([^:]+):([0-9]+):[^\"]*\"([^\"]+)\"")
      continue()
    endif()
    set(_file ${CMAKE_MATCH_1})
    set(_number ${CMAKE_MATCH_2})
    set(_path ${CMAKE_MATCH_3})
    _korvel_owning_folder(_folder ${_file} "${_folders}")
    korvel_folder_layer(_layer ${_folder})
    if(NOT _layer STREQUAL "testing")
      file(RELATIVE_PATH _rel_file ${CMAKE_SOURCE_DIR} ${_file})
      list(APPEND _errors "  ${_rel_file}:${_number} (shipped code) includes \"${_path}\" of the test support")
    endif()
  endforeach()

  foreach(_t IN LISTS _targets)
    get_target_property(_dir ${_t} SOURCE_DIR)
    get_target_property(_dirs ${_t} INCLUDE_DIRECTORIES)
    if(_dir STREQUAL CMAKE_SOURCE_DIR OR NOT _dirs)
      continue()
    endif()
    foreach(_d IN LISTS _dirs)
      if(_d STREQUAL "${_dir}/include" OR _d STREQUAL "${_dir}/src" OR _d MATCHES "^\\$<"
         OR _d MATCHES "/resources(/|$)")
        continue()
      endif()
      get_filename_component(_d ${_d} ABSOLUTE)
      _korvel_is_under(_in_tree "${_d}" "${CMAKE_SOURCE_DIR}")
      _korvel_is_under(_in_build "${_d}" "${CMAKE_BINARY_DIR}")
      if(NOT _in_tree OR _in_build)
        continue()
      endif()
      _korvel_owning_folder(_folder ${_d} "${_folders}")
      if(NOT _folder STREQUAL _dir)
        file(RELATIVE_PATH _rel_dir ${CMAKE_SOURCE_DIR} ${_d})
        file(RELATIVE_PATH _rel_folder ${CMAKE_SOURCE_DIR} ${_dir})
        list(APPEND _errors "  ${_t} (${_rel_folder}) takes headers from ${_rel_dir}, outside its folder")
      endif()
    endforeach()
  endforeach()

  if(_errors)
    list(REMOVE_DUPLICATES _errors)
    list(JOIN _errors "\n" _text)
    message(FATAL_ERROR "Includes the layer check cannot see: a folder's private headers are its own (tests "
                        "share doubles through testing/, other folders' headers come by linking their "
                        "targets), and shipped code includes nothing of testing/:\n${_text}")
  endif()
endfunction()

# The list the exported-symbols test reads: one line per shared library, "<file>|<C globs>|<C++ globs>".
function(korvel_write_export_lists file)
  get_property(_targets GLOBAL PROPERTY KORVEL_SHARED_TARGETS)
  set(_content "")
  foreach(_t IN LISTS _targets)
    get_target_property(_c ${_t} KORVEL_EXPORTS)
    get_target_property(_cxx ${_t} KORVEL_EXPORTS_CXX)
    if(NOT _c)
      set(_c "")
    endif()
    if(NOT _cxx)
      set(_cxx "")
    endif()
    string(REPLACE ";" "," _c "${_c}")
    string(REPLACE ";" "," _cxx "${_cxx}")
    string(APPEND _content "$<TARGET_FILE:${_t}>|${_c}|${_cxx}\n")
    # One list per library as well, so that each library's check is a test of its own.
    get_filename_component(_dir ${file} DIRECTORY)
    file(GENERATE OUTPUT ${_dir}/korvel_exports/${_t}.txt CONTENT "$<TARGET_FILE:${_t}>|${_c}|${_cxx}\n")
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${_content}")
endfunction()

# Resource scripts of the modules.
#
# korvel_add_resources(<target> <script.rc> [HEADER <ids header>])
#   Compiles the script at build time with korvel_rc (which checks that the script parses and that every
#   file it references exists, failing the build with file:line otherwise) and adds the generated source to
#   the target: the module's resource table, its version record in the ".korvel_version" section and
#   korvel::resources::ThisModule(). Re-runs when the script, anything it includes or any file it
#   references changes. HEADER names the ids header (resource.h) that the target's code includes; its folder
#   is searched by the script's #include and added to the target's include path. The folder of the headers the
#   build writes for scripts (KORVEL_RESOURCE_SETTINGS_DIR) is searched too.
#
# korvel_add_language_pack(<name> <script.rc> OUTPUT <file>)
#   Builds a language pack file from a translated script (custom target <name>, part of "all").
#
# korvel_pack_zip(<archive> <folder> <files...>)
#   Packs the files of the folder into a ZIP archive of that name in KORVEL_RESOURCE_SETTINGS_DIR when the
#   build is configured (a change of one of them configures again), for a script's ZIP resource.
# Headers the build writes for resource scripts (settings of version blocks); every script may include them.
set(KORVEL_RESOURCE_SETTINGS_DIR ${CMAKE_BINARY_DIR}/settings/resources)

function(korvel_pack_zip archive folder)
  set(_paths)
  foreach(_file IN LISTS ARGN)
    list(APPEND _paths ${folder}/${_file})
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_paths})
  file(MAKE_DIRECTORY ${KORVEL_RESOURCE_SETTINGS_DIR})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${KORVEL_RESOURCE_SETTINGS_DIR}/${archive} --format=zip ${ARGN}
    WORKING_DIRECTORY ${folder}
    RESULT_VARIABLE _packed)
  if(NOT _packed EQUAL 0)
    message(FATAL_ERROR "${archive} could not be packed from ${folder}")
  endif()
endfunction()

function(korvel_add_resources target script)
  cmake_parse_arguments(R "" "HEADER" "" ${ARGN})
  get_filename_component(_script "${script}" ABSOLUTE)
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
  set(_dep "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.d")
  set(_args -I "${KORVEL_RESOURCE_SETTINGS_DIR}")
  set(_depends korvel_rc "${_script}")
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "EXECUTABLE")
    list(APPEND _args --program)
  endif()
  if(R_HEADER)
    get_filename_component(_header "${R_HEADER}" ABSOLUTE)
    get_filename_component(_header_dir "${_header}" DIRECTORY)
    list(APPEND _args -I "${_header_dir}")
    list(APPEND _depends "${_header}")
    target_include_directories(${target} PRIVATE "${_header_dir}")
  endif()
  add_custom_command(OUTPUT "${_out}"
    COMMAND korvel_rc --name ${target} ${_args} --depfile "${_dep}" --output "${_out}" "${_script}"
    DEPENDS ${_depends}
    DEPFILE "${_dep}"
    COMMENT "Compiling the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${_out}")
  target_link_libraries(${target} PRIVATE platform_resources)
endfunction()

function(korvel_add_language_pack name script)
  cmake_parse_arguments(P "" "OUTPUT" "" ${ARGN})
  if(NOT P_OUTPUT)
    message(FATAL_ERROR "korvel_add_language_pack(${name}): OUTPUT is required")
  endif()
  get_filename_component(_script "${script}" ABSOLUTE)
  add_custom_command(OUTPUT "${P_OUTPUT}"
    COMMAND korvel_rc --pack "${P_OUTPUT}" "${_script}"
    DEPENDS korvel_rc "${_script}"
    COMMENT "Building language pack ${P_OUTPUT}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS "${P_OUTPUT}")
endfunction()

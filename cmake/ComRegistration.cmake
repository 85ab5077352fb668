# korvel_add_com_server(<target> SOURCES <files...> [LIBS <targets...>] [EXPORTS <symbols...>]
#                       [OUTPUT_NAME <name>] [NO_REGISTER])
#
# Builds an in-process COM server: a loadable module (build/lib) linked against the shared COM core,
# exporting only DllGetClassObject, DllCanUnloadNow, DllRegisterServer and DllUnregisterServer (plus
# EXPORTS), with no undefined symbols left for the loader. After every build the module registers itself
# into the build tree's registry (${CMAKE_BINARY_DIR}/registry) through korvel_regsvr, so the built tree
# runs without installation.
function(korvel_add_com_server target)
  cmake_parse_arguments(S "NO_REGISTER" "OUTPUT_NAME" "SOURCES;LIBS;EXPORTS" ${ARGN})
  add_library(${target} MODULE ${S_SOURCES})
  target_link_libraries(${target} PRIVATE platform_com ${S_LIBS})
  if(S_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${S_OUTPUT_NAME})
  endif()

  set(_symbols DllGetClassObject DllCanUnloadNow DllRegisterServer DllUnregisterServer ${S_EXPORTS})
  list(JOIN _symbols ";\n    " _global)
  set(_map ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.map)
  file(CONFIGURE OUTPUT ${_map} CONTENT "{\n  global:\n    ${_global};\n  local:\n    *;\n};\n")
  target_link_options(${target} PRIVATE "LINKER:--version-script=${_map}" "LINKER:--no-undefined")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_map})

  if(NOT S_NO_REGISTER)
    add_dependencies(${target} korvel_regsvr)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E env KORVEL_REGISTRY_DIR=${CMAKE_BINARY_DIR}/registry
              $<TARGET_FILE:korvel_regsvr> $<TARGET_FILE:${target}>
      COMMENT "Registering ${target} in ${CMAKE_BINARY_DIR}/registry"
      VERBATIM)
  endif()
endfunction()

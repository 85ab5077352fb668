# korvel_add_com_server(<target> SOURCES <files...> [LIBS <targets...>] [EXPORTS <symbols...>]
#                       [LAYER <layer>] [OUTPUT_NAME <name>] [TEST] [NO_REGISTER])
#
# Builds an in-process COM server: a loadable module (korvel_add_library KIND MODULE, in build/lib, or
# build/tests with TEST) linked against the shared COM core, exporting only DllGetClassObject,
# DllCanUnloadNow, DllRegisterServer and DllUnregisterServer (plus EXPORTS), in the layer of its folder.
# After every build a shipped module registers itself into the build tree's registry
# (${CMAKE_BINARY_DIR}/registry) through korvel_regsvr, so the built tree runs without installation; an
# installation registers it into its own registry (cmake/KorvelInstall.cmake). A test server (TEST) is
# registered by the tests that use it, into their own registries: the registry the program runs on holds
# only what ships.
function(korvel_add_com_server target)
  cmake_parse_arguments(S "NO_REGISTER;TEST" "OUTPUT_NAME;LAYER" "SOURCES;LIBS;EXPORTS" ${ARGN})
  if(S_TEST AND NOT KORVEL_BUILD_TESTS)
    return()
  endif()
  set(_options)
  if(S_LAYER)
    list(APPEND _options LAYER ${S_LAYER})
  endif()
  if(S_TEST)
    list(APPEND _options TEST)
  endif()
  if(S_OUTPUT_NAME)
    list(APPEND _options OUTPUT_NAME ${S_OUTPUT_NAME})
  endif()
  korvel_add_library(${target} KIND MODULE ${_options}
    SOURCES ${S_SOURCES}
    DEPENDS platform_com ${S_LIBS}
    EXPORTS DllGetClassObject DllCanUnloadNow DllRegisterServer DllUnregisterServer ${S_EXPORTS})

  if(NOT S_NO_REGISTER AND NOT S_TEST)
    # A shipped server is registered again at install time, into the installation's machine hives.
    set_target_properties(${target} PROPERTIES KORVEL_COM_REGISTERED ON)
    add_dependencies(${target} korvel_regsvr)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E env KORVEL_REGISTRY_DIR=${CMAKE_BINARY_DIR}/registry
              $<TARGET_FILE:korvel_regsvr> $<TARGET_FILE:${target}>
      COMMENT "Registering ${target} in ${CMAKE_BINARY_DIR}/registry"
      VERBATIM)
  endif()
endfunction()

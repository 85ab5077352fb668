# The installation: `cmake --install <build> --prefix <prefix>` puts the suite under a prefix.
#
#   <prefix>/bin/VantraPlandek              link to the program in the suite's private folder
#   <libdir>/korvel/                        the private folder, laid out as the build tree is:
#     bin/VantraPlandek, bin/korvel_regsvr  the programs (the registration tool for the administrator)
#     bin/Help/                             the frame's help (found below the program's folder)
#     lib/*.so                              the DTM modules and the shared libraries they load
#     lib/Simulator/                        the simulator with its shipped simulation file and picture
#     lib/Languages/<code>/                 language packs
#     lib/drivers/                          driver libraries ($KORVEL_DRIVER_PATH is searched first)
#     VantraFirmware/                       firmware packages (the installation scan looks here), the
#                                           simulated controller's among them
#   <datadir>/korvel/registry/              the machine's hives HKCR and HKLM, written at install time
#   <datadir>/applications/, <datadir>/icons/hicolor/   the desktop entry and the program's icon
#
# Every binary finds the libraries of the private folder through an $ORIGIN-relative RUNPATH, so nothing
# installed refers to the source or build tree, and the private folder keeps the build tree's layout so
# that whatever the modules look up beside themselves is where they look for it.
include(GNUInstallDirs)

set(KORVEL_INSTALL_PRIVATE_DIR ${CMAKE_INSTALL_LIBDIR}/korvel)
set(KORVEL_INSTALL_REGISTRY_DIR ${CMAKE_INSTALL_DATADIR}/korvel/registry)
# The machine's registry folder as the registry library finds it from its own folder (private lib/).
file(RELATIVE_PATH KORVEL_MACHINE_REGISTRY_FROM_LIBRARY ${CMAKE_INSTALL_FULL_LIBDIR}/korvel/lib
     ${CMAKE_INSTALL_FULL_DATADIR}/korvel/registry)

# Programs of a lower layer that the installation carries, and the programs a user starts by name (linked
# into <prefix>/bin). The in-process servers the build registers (korvel_add_com_server) are registered into
# the machine's registry at install time.
set(KORVEL_INSTALL_TOOLS korvel_regsvr)
set(KORVEL_INSTALL_COMMANDS VantraPlandek)

# The folder of a target's output below the build tree ("bin", "lib", "lib/Simulator", ...).
function(_korvel_tree_folder out target property)
  get_target_property(_dir ${target} ${property})
  file(RELATIVE_PATH _rel ${CMAKE_BINARY_DIR} ${_dir})
  set(${out} ${_rel} PARENT_SCOPE)
endfunction()

# Installs one binary into the private folder, at its place in the build tree, finding the private lib/
# through its own location. The build tree has the same layout, so the binary carries that search path
# there too: with a build path of its own, CMake pads it with empty entries (room to write the install path
# over it), and the loader reads an empty entry as the current folder, so that a library planted wherever
# the program is started from would be loaded before the system's.
function(_korvel_install_binary target tree_folder)
  set(_dest ${KORVEL_INSTALL_PRIVATE_DIR}/${tree_folder})
  file(RELATIVE_PATH _to_lib /${tree_folder} /lib)
  string(REGEX REPLACE "/$" "" _to_lib "${_to_lib}")
  if(_to_lib STREQUAL "")
    set(_rpath "$ORIGIN")
  else()
    set(_rpath "$ORIGIN/${_to_lib}")
  endif()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${_rpath}" BUILD_WITH_INSTALL_RPATH ON)
  set_property(GLOBAL APPEND PROPERTY KORVEL_INSTALLED_BINARIES ${target})
  install(TARGETS ${target} RUNTIME DESTINATION ${_dest} LIBRARY DESTINATION ${_dest})
endfunction()

# Called once by the top-level CMakeLists.txt after every folder: the install rules of every deliverable.
function(korvel_install_deliverables)
  get_property(_targets GLOBAL PROPERTY KORVEL_TARGETS)
  set(_modules)
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    get_target_property(_layer ${_t} KORVEL_LAYER)
    get_target_property(_is_program ${_t} KORVEL_IS_PROGRAM)
    if(_layer STREQUAL "testing")
      continue()
    endif()
    if(_type MATCHES "^(SHARED|MODULE)_LIBRARY$")
      _korvel_tree_folder(_folder ${_t} LIBRARY_OUTPUT_DIRECTORY)
      _korvel_install_binary(${_t} ${_folder})
      get_target_property(_registered ${_t} KORVEL_COM_REGISTERED)
      if(_registered)
        list(APPEND _modules "${_folder}/$<TARGET_FILE_NAME:${_t}>")
      endif()
    elseif(_is_program AND (_layer STREQUAL "programs" OR _t IN_LIST KORVEL_INSTALL_TOOLS))
      _korvel_tree_folder(_folder ${_t} RUNTIME_OUTPUT_DIRECTORY)
      _korvel_install_binary(${_t} ${_folder})
    endif()
  endforeach()

  set(_private "${KORVEL_INSTALL_PRIVATE_DIR}")
  install(DIRECTORY ${CMAKE_BINARY_DIR}/lib/Languages DESTINATION ${_private}/lib OPTIONAL)
  install(FILES ${CMAKE_SOURCE_DIR}/simulator/app/data/Vantra.sim ${CMAKE_SOURCE_DIR}/simulator/app/data/Vantra.png
          DESTINATION ${_private}/lib/Simulator)
  # The frame's help content (assembly, pages, the dynamic help stylesheet), as beside the built program.
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/plandek/help/ DESTINATION ${_private}/bin/Help)
  install(DIRECTORY DESTINATION ${_private}/lib/drivers)
  install(DIRECTORY DESTINATION ${_private}/VantraFirmware)
  # The simulated controller's firmware package, where the installed frame's start-up scan finds it, so that
  # the installed simulator's controller is adjusted as in the build tree.
  if(TARGET testing_simulator_firmware)
    install(FILES "${CMAKE_BINARY_DIR}/VANTRA Firmware/VantraSimulator.bin" DESTINATION ${_private}/VantraFirmware)
  endif()

  set(_desktop ${CMAKE_SOURCE_DIR}/resources/plandek/desktop)
  install(FILES ${_desktop}/VantraPlandek.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(DIRECTORY ${_desktop}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

  # The commands in <prefix>/bin: relative links, so the program still finds itself in the private folder.
  foreach(_command IN LISTS KORVEL_INSTALL_COMMANDS)
    _korvel_tree_folder(_folder ${_command} RUNTIME_OUTPUT_DIRECTORY)
    get_target_property(_name ${_command} OUTPUT_NAME)
    if(NOT _name)
      set(_name ${_command})
    endif()
    file(RELATIVE_PATH _target ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/korvel/${_folder}/${_name})
    install(CODE "
      set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(MAKE_DIRECTORY \"\${_bin}\")
      file(REMOVE \"\${_bin}/${_name}\")
      file(CREATE_LINK \"${_target}\" \"\${_bin}/${_name}\" SYMBOLIC)
      message(STATUS \"Linking: \${_bin}/${_name} -> ${_target}\")")
  endforeach()

  # Registration: the installed tool registers the installed modules into the machine's registry folder.
  _korvel_tree_folder(_tool_folder korvel_regsvr RUNTIME_OUTPUT_DIRECTORY)
  install(CODE "
    set(_root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(_private \"\${_root}/${_private}\")
    set(_registry \"\${_root}/${KORVEL_INSTALL_REGISTRY_DIR}\")
    include(\"${KORVEL_CMAKE_DIR}/KorvelRegisterInstalled.cmake\")
    korvel_register_installed(\"\${_registry}\" \"\${_private}/${_tool_folder}/korvel_regsvr\" \"\${_private}\"
                              \"\$ENV{DESTDIR}\" ${_modules})")
endfunction()

# Run by `cmake --install` (cmake/KorvelInstall.cmake): registers the installed in-process servers into the
# installation's registry folder, which then holds the machine's hives HKCR and HKLM.
#
# korvel_register_installed(<registry folder> <korvel_regsvr> <private folder> <staging root> <modules...>)
#   Each module (relative to the private folder) is registered by the installed tool. The folder and its
#   hives are readable by every user and written only by who installs. With a staging root (DESTDIR), the
#   paths the modules registered are made the final ones, without the staging root.
function(korvel_register_installed registry tool private staging)
  file(MAKE_DIRECTORY ${registry})
  file(CHMOD ${registry} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
  foreach(_module IN LISTS ARGN)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env KORVEL_REGISTRY_DIR=${registry} ${tool} ${private}/${_module}
                    RESULT_VARIABLE _rc ERROR_VARIABLE _errors)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "Registering ${private}/${_module} failed (${_rc}): ${_errors}")
    endif()
    message(STATUS "Registered: ${private}/${_module}")
  endforeach()

  # Only the machine's hives belong here: what a module might write for the installing user stays out.
  file(GLOB _leftovers ${registry}/HKCU.hive* ${registry}/*.lock ${registry}/*.tmp*)
  if(_leftovers)
    file(REMOVE ${_leftovers})
  endif()
  file(GLOB _hives ${registry}/*.hive)
  foreach(_hive IN LISTS _hives)
    if(NOT staging STREQUAL "")
      file(READ ${_hive} _text)
      string(REPLACE "\"${staging}/" "\"/" _text "${_text}")
      string(FIND "${_text}" "${staging}" _left)
      if(NOT _left EQUAL -1)
        message(FATAL_ERROR "${_hive} still names the staging folder ${staging}")
      endif()
      file(WRITE ${_hive} "${_text}")
    endif()
    file(CHMOD ${_hive} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
endfunction()

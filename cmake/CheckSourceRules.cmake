# Checks the shipped sources below ROOT against the rules that name one home for a kind of code; every
# broken rule is listed and the script fails. Usage: cmake -DROOT=<tree> -P cmake/CheckSourceRules.cmake
#
# Shipped sources are the *.h and *.cpp files below ROOT except those in tests/ folders and in testing/,
# fuzz/, bench/ and install/. Comments (from // to the end of the line) are not looked at.
#
#   BSTR owner: no hand SysFreeString outside platform/. A BSTR is held by korvel::com::CComBSTR
#     (platform/com/bstr.h), which frees it; a slot that takes a new text goes through ReplaceBstr.
#   Command values: no raw command value setter outside platform/ and comm/framework/. Values go through
#     CommandReader/CommandWriter and the typed access (comm/framework/core/CommandParameters.h); raw are
#     SetReturnParameterData(...) and SetReturnParameterText(...), any call through GetParameterInfo() that
#     sets (->Set...), and SetParameterData with exactly three arguments (a command's parameter by index, bytes
#     and length; the layer parameters' setters take a name and more arguments, and stay allowed).
if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "CheckSourceRules: ROOT must name a folder")
endif()

file(GLOB_RECURSE _sources RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
list(SORT _sources)
set(_shipped)
foreach(_f IN LISTS _sources)
  if(_f MATCHES "(^|/)tests/" OR _f MATCHES "^(testing|fuzz|bench|install|build[^/]*)/")
    continue()
  endif()
  list(APPEND _shipped "${_f}")
endforeach()

# One argument of a call: no comma or parenthesis outside one level of nested parentheses.
set(_arg "([^,()]|\\([^()]*\\))*")
set(_rules bstr command)
set(_bstr_home "^platform/")
set(_bstr_words "SysFreeString")
set(_bstr_patterns "SysFreeString[ \t\r\n]*\\(")
set(_bstr_text "a hand SysFreeString (hold the BSTR in korvel::com::CComBSTR, platform/com/bstr.h)")
set(_command_home "^(platform|comm/framework)/")
set(_command_words "Set(Return)?Parameter(Data|Text)|GetParameterInfo")
set(_command_patterns
    "SetReturnParameter(Data|Text)[ \t\r\n]*\\("
    "GetParameterInfo\\(\\)[ \t\r\n]*->[ \t\r\n]*Set"
    "[^A-Za-z0-9_]SetParameterData[ \t\r\n]*\\(${_arg},${_arg},${_arg}\\)")
set(_command_text "a raw command value setter (write through CommandWriter, comm/framework/core/CommandParameters.h)")

set(_broken)
foreach(_f IN LISTS _shipped)
  foreach(_rule IN LISTS _rules)
    if(_f MATCHES "${_${_rule}_home}")
      continue()
    endif()
    # A quick look for the words first; only files that have them are read whole.
    file(STRINGS "${ROOT}/${_f}" _hits REGEX "${_${_rule}_words}")
    if(NOT _hits)
      continue()
    endif()
    file(READ "${ROOT}/${_f}" _text)
    string(REPLACE ";" "," _text "${_text}")
    string(REGEX REPLACE "//[^\n]*" "" _text "${_text}")
    foreach(_pattern IN LISTS _${_rule}_patterns)
      string(REGEX MATCH "${_pattern}" _found "${_text}")
      if(_found)
        string(REGEX REPLACE "[ \t\r\n]+" " " _found "${_found}")
        string(REGEX REPLACE "^[^A-Za-z]" "" _found "${_found}")
        list(APPEND _broken "  ${_f}: ${_${_rule}_text}: ${_found}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_broken)
  list(JOIN _broken "\n" _list)
  message(FATAL_ERROR "Shipped sources outside the homes of their rules:\n${_list}")
endif()
list(LENGTH _shipped _count)
message(STATUS "CheckSourceRules: ${_count} shipped sources keep the rules")

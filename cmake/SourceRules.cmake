# The tests of the source rules (cmake/CheckSourceRules.cmake, label build): the tree keeps every rule, and
# each small tree of cmake/tests/source_rules is reported for its Broken* files and for nothing else.
function(korvel_add_source_rule_tests)
  set(_script ${CMAKE_SOURCE_DIR}/cmake/CheckSourceRules.cmake)
  add_test(NAME korvel.SourceRules COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${_script})
  set(_tests korvel.SourceRules)
  foreach(_case bstr command)
    add_test(NAME korvel.SourceRules.${_case}
      COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR}/cmake/tests/source_rules/${_case} -P ${_script})
    list(APPEND _tests korvel.SourceRules.${_case})
  endforeach()
  set_tests_properties(korvel.SourceRules.bstr PROPERTIES
    PASS_REGULAR_EXPRESSION "dtm/sample/src/BrokenHolder.cpp: a hand SysFreeString"
    FAIL_REGULAR_EXPRESSION "platform/com/src|sample/tests/|Owned.cpp")
  set_tests_properties(korvel.SourceRules.command PROPERTIES
    PASS_REGULAR_EXPRESSION
      "BrokenByIndex.cpp: a raw[^\n]*SetParameterData\\(kObjectIndexParameterPosition[^\n]*\n[^\n]*BrokenAnswer.cpp: a raw[^\n]*SetReturnParameterData\\([^\n]*\n[^\n]*BrokenInfo.cpp: a raw[^\n]*GetParameterInfo\\(\\)->Set[^\n]*\n[^\n]*BrokenInfo.cpp: a raw[^\n]*SetParameterData\\(1, &sub, 1\\)"
    FAIL_REGULAR_EXPRESSION "comm/framework/core/src|comm/interfaces/src|sample/tests/|Typed.cpp")
  set_tests_properties(${_tests} PROPERTIES LABELS build)
endfunction()

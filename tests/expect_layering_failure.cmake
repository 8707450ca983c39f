# Proves the layering check can fail: runs check_layering.cmake with every rule over a fixture
# tree and passes only when the check fails and reports exactly the offences listed in the
# tree's expected_offences.txt ("[rule] path: include line"), so the allowed files in the
# fixture must pass too.
#
#   cmake -DFIXTURE=<tree> -P expect_layering_failure.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -P ${CMAKE_CURRENT_LIST_DIR}/check_layering.cmake
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "The layering check passed over ${FIXTURE}, which breaks its rules:\n${output}")
endif()

# The report: a "[rule] ..." line opens each broken rule's section, then one indented
# "path: include line" per offence.
string(REPLACE ";" "\\;" output_escaped "${output}")
string(REPLACE "\n" ";" lines "${output_escaped}")
set(reported "")
set(rule "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line MATCHES "^\\[([a-z_]+)\\] ")
    set(rule "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^[^ :]+\\.[a-z]+: *#")
    list(APPEND reported "[${rule}] ${line}")
  endif()
endforeach()
list(SORT reported)

file(STRINGS ${FIXTURE}/expected_offences.txt expected)
list(SORT expected)
if(NOT reported STREQUAL expected)
  string(REPLACE ";" "\n  " expected_text "${expected}")
  string(REPLACE ";" "\n  " reported_text "${reported}")
  message(FATAL_ERROR "The layering check over ${FIXTURE} should report\n  ${expected_text}\n"
                      "but reported\n  ${reported_text}\nIts output:\n${output}")
endif()
message(STATUS "The layering check fails over ${FIXTURE} as it should")

# Runs peripherals_probe against a fresh store with the demo devices and checks that it lists
# the mouse, the keyboard and the headset, each with options and a configuration.
file(REMOVE_RECURSE "${HOME_DIR}")
file(MAKE_DIRECTORY "${HOME_DIR}")
set(ENV{CORVANE_HOME} "${HOME_DIR}")
set(ENV{CORVANE_LOG} "${HOME_DIR}/requests.jsonl")
unset(ENV{CORVANE_DEVICES})
unset(ENV{CORVANE_FAULTS})
execute_process(COMMAND ${EMULATOR} "${PROBE}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "peripherals_probe failed with ${result}")
endif()
foreach(expected
    "3 peripherals"
    "mouse {\"id\":\"258a:4401\",\"type\":\"mouse\",\"name\":\"Vireo Strike GEN 1\"}"
    "keyboard {\"id\":\"2ea8:2123\",\"type\":\"keyboard\",\"name\":\"Grandstand Lattice Keys\"}"
    "headset {\"id\":\"0d8c:0024\",\"type\":\"headset\",\"name\":\"Ember Chorus GEN 2\"}"
    "configuration: {\"rgb\":{\"mode\":\"colorful_streaming\""
    "configuration: {\"speaker\":")
  string(FIND "${output}" "${expected}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "missing from the output: ${expected}")
  endif()
endforeach()
string(REGEX MATCHALL "\n  options: \\{" options "${output}")
string(REGEX MATCHALL "\n  configuration: \\{" configurations "${output}")
list(LENGTH options optionCount)
list(LENGTH configurations configurationCount)
if(NOT optionCount EQUAL 3 OR NOT configurationCount EQUAL 3)
  message(FATAL_ERROR "expected 3 options and 3 configurations, got ${optionCount} and ${configurationCount}")
endif()

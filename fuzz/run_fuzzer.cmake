# Runs one fuzz target over its corpus for FUZZ_SECONDS (environment; 5 when unset):
#   cmake -DFUZZER=<program> -DCORPUS=<writable dir> -DSEEDS=<committed dir> -DDICT=<file> -P run_fuzzer.cmake
# New inputs go to CORPUS (in the build tree); the committed seeds are only read. A finding leaves
# crash-*/leak-*/timeout-* files in ARTIFACTS and fails the run.
set(_seconds 5)
if(DEFINED ENV{FUZZ_SECONDS} AND NOT "$ENV{FUZZ_SECONDS}" STREQUAL "")
  set(_seconds "$ENV{FUZZ_SECONDS}")
endif()
file(MAKE_DIRECTORY "${CORPUS}" "${ARTIFACTS}")
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${_seconds} -timeout=30 -rss_limit_mb=2048
          -dict=${DICT} -print_final_stats=1 -artifact_prefix=${ARTIFACTS}/
          "${CORPUS}" "${SEEDS}"
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} found a failure (exit ${_result}); see ${ARTIFACTS}")
endif()

# Read by ctest before the run (QV_TEST_BY_SUITE=ON): one ctest test per test suite of a
# program, which runs the suite's cases in one process. A test program starts a Qt application,
# and with the sanitizers that start costs more than many a case; CI runs the suites so.
# Set by the caller: program, prefix, env, labels.
execute_process(COMMAND "${program}" --gtest_list_tests OUTPUT_VARIABLE listing ERROR_VARIABLE errors
  RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${program} --gtest_list_tests: ${result}\n${listing}${errors}")
endif()
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" listing "${listing}")
foreach(line IN LISTS listing)
  # A suite's line: its name and a dot (typed suites add a comment); the cases are indented.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( +#.*)?$")
    set(suite ${CMAKE_MATCH_1})
    add_test("${prefix}${suite}" "${program}" "--gtest_filter=${suite}.*")
    set_tests_properties("${prefix}${suite}" PROPERTIES ENVIRONMENT "${env}" LABELS "${labels}" TIMEOUT 1200)
  endif()
endforeach()
